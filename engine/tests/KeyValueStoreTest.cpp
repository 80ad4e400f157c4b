/*
 * Checks a key-value store kept in an SQLite file by setting values, saving, closing and opening
 * the same folder again. A shared fixture gives each test its own temporary folder and a log
 * capture, so the tests judge the store by the errors it logs as well as by the values it returns.
 * Beyond plain round trips they damage the file, limit file sizes, kill a process while it saves
 * and let two processes save at once. A store is closed with reset() before a test compares or
 * rewrites its file, because closing brings the write-ahead log into it.
 */
#include "engine/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/DebugLog.h"

namespace Tessel {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the X's inside the string's own buffer, so the pattern returned is the name of
// the folder just made.
fs::path MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "kvstore-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

// Reads in binary mode, so NUL bytes and line ends arrive unchanged. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes have left its buffer when
// the function returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Files in `folder` whose name starts with the store's file name followed by ".corrupt-".
std::vector<fs::path> MovedAsideFiles(const fs::path& folder) {
    const std::string prefix = std::string(KeyValueStore::kFileName) + ".corrupt-";
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) moved.push_back(entry.path());
    // A directory iterator gives entries in no fixed order; sorting makes the result repeatable.
    std::sort(moved.begin(), moved.end());
    return moved;
}

// GoogleTest builds a new fixture for each test, so no settings pass from one test to the next. A
// store held in a local variable of the test body closes before TearDown removes the folder.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder_); }
    std::unique_ptr<KeyValueStore> Open() { return KeyValueStore::Open(folder_); }

    const fs::path folder_ = MakeTemporaryFolder();
    DebugLogCapture log_;
};

TEST_F(KeyValueStoreTest, ValuesReadBackExactlyAfterSaveAndReopen) {
    const std::vector<std::pair<std::string, int>> ints = {{"zero", 0},
                                                           {"minus one", -1},
                                                           {"min", std::numeric_limits<int>::min()},
                                                           {"max", std::numeric_limits<int>::max()}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},
        {"negative zero", -0.f},
        {"smallest", std::numeric_limits<float>::denorm_min()},
        {"largest", std::numeric_limits<float>::max()},
        {"infinity", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()}};
    // Keys and values may be empty or hold NUL bytes, hence the explicit lengths: "nul", the NUL
    // and "key" make 7, "nul", the NUL and "value" make 9.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"", "the empty key"},
        {"empty", ""},
        {"utf-8 \xE2\x9C\x93", "caf\xC3\xA9 \xF0\x9F\x8E\xAE"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"long", std::string(100'000, 'x') + "end"}};

    // The fallbacks 42 and "fallback" are not among the stored values, so a lost key cannot pass
    // for a stored one. It runs twice, first on the values in memory and then on those read from
    // the file.
    auto expectAll = [&](const KeyValueStore& store) {
        for (const auto& [key, value] : ints) EXPECT_EQ(store.GetInt(key, 42), value) << key;
        for (const auto& [key, value] : floats)  // bit patterns: tells 0 from -0 and compares NaN
            EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(key, 42.f)), std::bit_cast<uint32_t>(value))
                << key;
        for (const auto& [key, value] : strings) EXPECT_EQ(store.GetString(key, "fallback"), value) << key;
    };

    auto store = Open();
    for (const auto& [key, value] : ints) store->SetInt(key, value);
    for (const auto& [key, value] : floats) store->SetFloat(key, value);
    for (const auto& [key, value] : strings) store->SetString(key, value);
    expectAll(*store);
    ASSERT_TRUE(store->Save());
    // The first store has to be gone before the next Open, or the second check would not show that
    // the file alone is enough.
    store.reset();

    store = Open();
    expectAll(*store);
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(KeyValueStoreTest, GettersAnswerTheFallbackForMissingKeysAndValuesOfAnotherType) {
    auto store = Open();
    store->SetInt("int", 5);
    store->SetFloat("float", 2.5f);
    store->SetString("string", "text");

    for (const char* key : {"int", "float", "string"}) EXPECT_TRUE(store->HasKey(key)) << key;
    EXPECT_FALSE(store->HasKey("missing"));

    // Numbers are not converted: the float 2.5 asked for as an int gives the fallback 7, not 2.
    EXPECT_EQ(store->GetInt("float", 7), 7);
    EXPECT_EQ(store->GetInt("string", 7), 7);
    EXPECT_EQ(store->GetInt("missing", 7), 7);
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetFloat("int", 1.25f), 1.25f);
    EXPECT_EQ(store->GetFloat("string", 1.25f), 1.25f);
    EXPECT_EQ(store->GetFloat("missing"), 0.f);
    EXPECT_EQ(store->GetString("int", "fallback"), "fallback");
    EXPECT_EQ(store->GetString("float", "fallback"), "fallback");
    EXPECT_EQ(store->GetString("missing"), "");
}

TEST_F(KeyValueStoreTest, SettingAnotherTypeReplacesTheValueAlsoOnDisk) {
    auto store = Open();
    store->SetInt("volume", 8);
    ASSERT_TRUE(store->Save());
    // The saved row for this key holds an int, so this Save has to replace both its type and its
    // value.
    store->SetString("volume", "loud");
    ASSERT_TRUE(store->Save());
    store.reset();

    store = Open();
    // The old int must be gone, not hidden behind the string: asking for it gives the fallback.
    EXPECT_EQ(store->GetInt("volume", -1), -1);
    EXPECT_EQ(store->GetString("volume"), "loud");

    // Each change of type, a string over a longer one and a set after a deletion, in memory.
    store->SetString("volume", "a much longer text than the inline room of a string");
    store->SetString("volume", "soft");
    EXPECT_EQ(store->GetString("volume"), "soft");
    store->SetFloat("volume", 0.5f);
    EXPECT_EQ(store->GetString("volume", "none"), "none");
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
    store->SetInt("volume", 3);
    EXPECT_EQ(store->GetFloat("volume", -1.f), -1.f);
    EXPECT_EQ(store->GetInt("volume"), 3);
    store->DeleteKey("volume");
    store->SetString("volume", "back");
    EXPECT_EQ(store->GetString("volume"), "back");
    ASSERT_TRUE(store->Save());
    store.reset();
    // The temporary store lives until the end of the statement, long enough for the string to be
    // compared.
    EXPECT_EQ(Open()->GetString("volume"), "back");
}

TEST_F(KeyValueStoreTest, DeletedKeysStayDeletedAfterSaveAndReopen) {
    auto store = Open();
    for (const char* key : {"a", "b", "c"}) store->SetInt(key, 1);
    ASSERT_TRUE(store->Save());

    store->DeleteKey("b");
    // Deleting a key that does not exist is allowed and must not make the following Save fail.
    store->DeleteKey("never set");
    store->DeleteKey("c");
    store->SetInt("c", 2);  // set again after the delete, before the Save
    EXPECT_FALSE(store->HasKey("b"));
    ASSERT_TRUE(store->Save());
    store.reset();

    store = Open();
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->GetInt("c"), 2);
}

TEST_F(KeyValueStoreTest, DeleteAllRemovesEverySavedKeyButKeepsLaterSets) {
    auto store = Open();
    store->SetInt("a", 1);
    store->SetString("b", "x");
    ASSERT_TRUE(store->Save());

    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));
    // This key is both cleared and set before one Save. Reading back 5 shows that the clearing
    // does not wipe out a set made after it, while "b", which is not set again, stays gone.
    store->SetInt("a", 5);
    store->SetInt("new", 6);
    ASSERT_TRUE(store->Save());
    store.reset();

    store = Open();
    EXPECT_EQ(store->GetInt("a"), 5);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->GetInt("new"), 6);
}

TEST_F(KeyValueStoreTest, ChangesNotSavedAreLostWhenTheStoreCloses) {
    auto store = Open();
    store->SetInt("kept", 1);
    store->SetInt("deleted later", 2);
    ASSERT_TRUE(store->Save());
    // One unsaved change of each kind follows: a value overwritten, a key added and a key deleted.
    // Closing the store must drop all three, so the reopened store shows 1, no "added" and 2.
    store->SetInt("kept", 10);
    store->SetInt("added", 3);
    store->DeleteKey("deleted later");
    store.reset();

    store = Open();
    EXPECT_EQ(store->GetInt("kept"), 1);
    EXPECT_FALSE(store->HasKey("added"));
    EXPECT_EQ(store->GetInt("deleted later"), 2);
}

TEST_F(KeyValueStoreTest, OpenCreatesMissingFolders) {
    const fs::path nested = folder_ / "a" / "b";
    auto store = KeyValueStore::Open(nested);
    // The file name is spelled out here instead of taken from kFileName, so a change of the
    // constant, which would leave existing settings behind, fails this test.
    EXPECT_EQ(store->FilePath(), nested / "settings.sqlite");
    store->SetInt("x", 1);
    ASSERT_TRUE(store->Save());
    EXPECT_TRUE(fs::is_regular_file(store->FilePath()));
    EXPECT_TRUE(store->Persistent());
}

// Lowers the size up to which this process may write files while it lives; a write past it fails
// with EFBIG, as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit is lowered, so no write can meet the new limit
        // while SIGXFSZ would still end the process.
        savedHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Lowers the soft limit and leaves the hard one as it was; a process without privileges
        // may raise the soft limit again up to the hard one, which the destructor relies on.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the steps in reverse: the limit goes back up first, and only then does the signal get
    // its old handler again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, savedHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another limit is
    // in force. Both belong to the whole process, not to one object.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t savedHandler_ = SIG_DFL;
};

TEST_F(KeyValueStoreTest, SaveRefusedByTheDiskKeepsTheChangesForTheNextSave) {
    auto store = Open();
    store->SetInt("before", 1);
    ASSERT_TRUE(store->Save());

    // The limit becomes the size of the largest file in the folder, side files of the database
    // included. Files can still be rewritten up to that size, but the 256 KiB text finds no room.
    uintmax_t largestFile = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        largestFile = std::max(largestFile, entry.file_size());
    const std::string large(256 * 1024, 'x');
    store->SetString("large", large);
    store->DeleteKey("before");
    {
        // The block ends the limit before the second Save, which then runs with room on the disk
        // again.
        const FileSizeLimit noRoomToGrow(largestFile);
        EXPECT_FALSE(store->Save());
    }
    EXPECT_EQ(log_.Count(LogType::Error, "could not save"), 1);
    EXPECT_EQ(store->GetString("large"), large);

    EXPECT_TRUE(store->Save());
    store.reset();
    store = Open();
    EXPECT_EQ(store->GetString("large"), large);
    // The deletion made before the refused save has to reach the file as well, not just the new
    // value.
    EXPECT_FALSE(store->HasKey("before"));
}

// Kills a child process with SIGKILL while it saves in a tight loop, at different moments, and checks
// that every save it reported as done before the kill reads back and that the file opens cleanly.
class KeyValueStoreDurability : public KeyValueStoreTest {
protected:
    // Large enough to spill onto overflow pages, so that a save writes several pages and checkpoints
    // of the write-ahead log happen during the stream.
    static std::string PayloadFor(int counter) {
        // The text follows from the counter, so the parent can work out what belongs to a counter
        // it reads: 27 gives 3000 times 'b' (27 % 26 is 1) and then "27".
        return std::string(3000, char('a' + counter % 26)) + std::to_string(counter);
    }

    // Runs in the child: saves counter values one after another and reports each done save through
    // `reportFd`. Leaves with _exit only, never back into the test framework.
    [[noreturn]] void SaveUntilKilled(int reportFd) {
        auto store = Open();
        // Goes on from the stored counter, so the numbers keep rising over the rounds, which share
        // one file. The bound stops the loop before the counter could overflow.
        for (int counter = store->GetInt("counter") + 1; counter < std::numeric_limits<int>::max();
             ++counter) {
            // Both keys go into one Save. If a kill could leave half a save behind, the counter
            // and the payload in the file would no longer match.
            store->SetInt("counter", counter);
            store->SetString("payload", PayloadFor(counter));
            if (!store->Save()) _exit(2);
            // Reported only after Save returned true, so a number in the pipe stands for a
            // finished save. An int is small enough for a pipe to take it whole or not at all.
            if (write(reportFd, &counter, sizeof counter) != sizeof counter) _exit(3);
        }
        _exit(0);
    }
};

TEST_F(KeyValueStoreDurability, SavesReportedBeforeSigkillReadBackAndTheFileOpensCleanly) {
    // The rounds use the same folder, so each later child starts on the file that the killed one
    // before it left behind.
    for (const int killAfterSaves : {1, 5, 40, 333, 1200, 2500}) {
        SCOPED_TRACE("killed after " + std::to_string(killAfterSaves) + " reported saves");
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            SaveUntilKilled(report[1]);
        }
        // The parent must give up its own writing end; otherwise read would wait forever, instead
        // of reporting the end, if the child stopped early.
        close(report[1]);
        int lastReported = 0;
        // Ends after the wanted number of reports, or sooner when the pipe closes. The child keeps
        // saving meanwhile, so the kill can land at any point of a later save.
        for (int seen = 0, counter = 0;
             seen < killAfterSaves && read(report[0], &counter, sizeof counter) == sizeof counter; ++seen)
            lastReported = counter;
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that it no longer writes to the file or holds
        // locks on it when the parent opens the store.
        waitpid(child, &status, 0);
        close(report[0]);
        // A child that left through _exit, with 2 for a failed save or 3 for a failed report, is
        // caught here and not mistaken for a killed one.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself, status " << status;

        auto store = Open();
        const int counter = store->GetInt("counter");
        // The file may be ahead of the reports: if the parent read up to 5 while the child had
        // finished 8, the counter is 8. It must not be behind.
        EXPECT_GE(counter, lastReported);
        EXPECT_EQ(store->GetString("payload"), PayloadFor(counter)) << "a save was only partly written";
        EXPECT_EQ(log_.Count(LogType::Error), 0);
        EXPECT_TRUE(MovedAsideFiles(folder_).empty());
    }
}

// One way to make a bad store file. The maker gets a scratch folder of its own, because some need
// to build a real database first and then read its bytes.
struct CorruptFileCase {
    const char* name;
    std::string (*makeBytes)(const fs::path& scratchFolder);
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const CorruptFileCase& badFile, std::ostream* out) {
    *out << badFile.name;
}

std::string RandomBytes(const fs::path&) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(16 * 1024, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string PlainText(const fs::path&) {
    return "volume=0.8\nmusic=on\nlanguage=en\n";
}

// A real store with enough values to span many pages, cut in the middle.
std::string TruncatedStore(const fs::path& scratchFolder) {
    auto store = KeyValueStore::Open(scratchFolder);
    // 500 values of 200 characters make 100,000 bytes of text alone, so the cut at half the size
    // removes many pages but leaves the start of the file, with its SQLite header, intact.
    for (int i = 0; i < 500; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
    store->Save();
    const fs::path file = store->FilePath();
    store.reset();  // closing checkpoints the log into the file
    const std::string bytes = ReadFile(file);
    return bytes.substr(0, bytes.size() / 2);
}

std::string SqliteFileFrom(const fs::path& scratchFolder, const char* sql) {
    const fs::path file = scratchFolder / "other.sqlite";
    // SQLite creates a missing file but not a missing folder, so the folder has to exist before
    // the open.
    fs::create_directories(scratchFolder);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadFile(file);
}

// A healthy SQLite file without the store's kv table: being readable as a database is not enough
// to be accepted as a store.
std::string DatabaseOfAnotherApplication(const fs::path& scratchFolder) {
    return SqliteFileFrom(
        scratchFolder,
        "CREATE TABLE scores(player TEXT, points INTEGER); INSERT INTO scores VALUES('ada', 3);");
}

// "20240131T235959Z": a compact ISO 8601 UTC time, fit for a file name.
bool IsUtcTimestamp(std::string_view text) {
    // A '0' in the shape stands for any digit, while 'T' and 'Z' must match themselves. Just the
    // shape is checked: 99999999T999999Z would pass too.
    constexpr std::string_view kShape = "00000000T000000Z";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (kShape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != kShape[i])
            return false;
    return true;
}

class KeyValueStoreCorruptFile : public KeyValueStoreTest,
                                 public ::testing::WithParamInterface<CorruptFileCase> {};

TEST_P(KeyValueStoreCorruptFile, IsMovedAsideUnchangedLoggedAndReplacedByAFreshStore) {
    const fs::path file = folder_ / KeyValueStore::kFileName;
    const std::string bytes = GetParam().makeBytes(folder_ / "scratch");
    WriteFile(file, bytes);

    auto store = Open();
    // The truncated case did hold "key0", so its absence shows that nothing was salvaged from the
    // bad file.
    EXPECT_FALSE(store->HasKey("key0"));
    const std::vector<fs::path> moved = MovedAsideFiles(folder_);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(
        IsUtcTimestamp(moved[0].filename().string().substr(std::string("settings.sqlite.corrupt-").size())))
        << moved[0];
    // Compared with EXPECT_TRUE, so a mismatch prints the short message and not kilobytes of
    // binary data.
    EXPECT_TRUE(ReadFile(moved[0]) == bytes) << "the moved file differs from the bad file";
    const std::vector<std::string> errors = log_.Messages(LogType::Error);
    // One error has to name both the file that was bad and the place it went to, so that a user
    // can find the old data.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(moved[0].string()), std::string::npos) << errors[0];

    store->SetInt("fresh", 1);
    ASSERT_TRUE(store->Save());
    store.reset();
    store = Open();
    EXPECT_EQ(store->GetInt("fresh"), 1);
    // Still the one error from before: the replacement store opens without complaint.
    EXPECT_EQ(log_.Count(LogType::Error), 1);
    store.reset();

    // A second bad file, most likely within the same second, must not replace the first one.
    const std::string secondBytes = bytes + "second";
    WriteFile(file, secondBytes);
    store = Open();
    const std::vector<fs::path> movedTwice = MovedAsideFiles(folder_);
    ASSERT_EQ(movedTwice.size(), 2u);
    EXPECT_TRUE(ReadFile(moved[0]) == bytes) << "the first moved file was changed";
    // The new name may sort before or after the first, so the second file is picked as the one
    // that is not the first.
    const fs::path& second = movedTwice[0] == moved[0] ? movedTwice[1] : movedTwice[0];
    EXPECT_TRUE(ReadFile(second) == secondBytes) << "the second moved file differs from the bad file";
    EXPECT_FALSE(store->HasKey("fresh"));
    EXPECT_EQ(log_.Count(LogType::Error), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeyValueStoreCorruptFile,
    ::testing::Values(CorruptFileCase{"RandomBytes", RandomBytes}, CorruptFileCase{"PlainText", PlainText},
                      CorruptFileCase{"TruncatedStore", TruncatedStore},
                      CorruptFileCase{"DatabaseOfAnotherApplication", DatabaseOfAnotherApplication}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `sql` on the store file directly, as another build or a damaged disk might have written it.
void ExecOn(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ leaves this helper, not the test that called it, and needs a void function to do
    // so.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message and the caller frees it; after a success the pointer is null,
    // which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(KeyValueStoreTest, UnreadableRowsStayInTheFileAndEveryOtherRowLoads) {
    auto store = Open();
    store->SetInt("consent", 2);
    store->SetString("language", "de");
    ASSERT_TRUE(store->Save());
    store.reset();
    const fs::path file = folder_ / KeyValueStore::kFileName;
    // The type column is 1 for an int, 2 for a float and 3 for a string. 2147483648 is one more
    // than the largest int, 1e300 is far beyond the largest float, and 4294967297 is 2^32 + 1,
    // which would pass for type 1 if it were cut to 32 bits.
    ExecOn(file,
           "INSERT INTO kv VALUES('text as int', 1, 'an int that is text');"
           "INSERT INTO kv VALUES('above int', 1, 2147483648);"
           "INSERT INTO kv VALUES('unknown type', 9, 'from a later build');"
           "INSERT INTO kv VALUES('blob as string', 3, x'00ff');"
           "INSERT INTO kv VALUES('beyond a float', 2, 1e300);"
           "INSERT INTO kv VALUES('type beyond 32 bits', 4294967297, 5);");

    store = Open();
    EXPECT_EQ(store->GetInt("consent"), 2);
    EXPECT_EQ(store->GetString("language"), "de");
    for (const char* key : {"text as int", "above int", "unknown type", "blob as string", "beyond a float",
                            "type beyond 32 bits"}) {
        // A row that cannot be read counts as a missing key and is logged once under its name.
        EXPECT_FALSE(store->HasKey(key)) << key;
        EXPECT_EQ(log_.Count(LogType::Error, std::string("key '") + key + "' cannot be read"), 1) << key;
    }
    EXPECT_EQ(log_.Count(LogType::Error), 6);
    // Single bad rows do not make the file corrupt: it stays in place and the good rows stay in
    // use.
    EXPECT_TRUE(MovedAsideFiles(folder_).empty());

    // Later saves keep the rows they cannot read; a Set of such a key replaces it.
    store->SetInt("above int", 7);
    store->SetInt("consent", 1);
    ASSERT_TRUE(store->Save());
    store.reset();
    store = Open();
    EXPECT_EQ(store->GetInt("consent"), 1);
    EXPECT_EQ(store->GetInt("above int"), 7);
    // The first open logged six rows. The set of "above int" replaced one of them, so the second
    // open logs the five that the save left in the file.
    EXPECT_EQ(log_.Count(LogType::Error, "cannot be read"), 6 + 5);
}

TEST_F(KeyValueStoreTest, AStoreOfANewerVersionIsReadButNeverWritten) {
    const fs::path file = folder_ / KeyValueStore::kFileName;
    // A file from a later format: user_version 2, one more column and a type 4 that this store
    // does not know. The types it does know must still be read.
    ExecOn(file,
           "CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER, value, modified INTEGER);"
           "INSERT INTO kv VALUES('consent', 1, 2, 1700000000);"
           "INSERT INTO kv VALUES('volume', 2, 0.5, 1700000000);"
           "INSERT INTO kv VALUES('colour', 4, x'ff0000', 1700000000);"
           "PRAGMA user_version = 2;");
    // Taken after ExecOn has closed the database, so these are the finished bytes to compare with
    // at the end.
    const std::string bytes = ReadFile(file);

    auto store = Open();
    EXPECT_FALSE(store->Persistent());
    EXPECT_EQ(store->GetInt("consent"), 2);
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
    EXPECT_FALSE(store->HasKey("colour"));
    EXPECT_EQ(log_.Count(LogType::Error, "written by a newer version (store version 2"), 1);

    store->SetInt("consent", 1);
    EXPECT_FALSE(store->Save());
    // The refused change stays pending and can be read in memory, though it will not reach this
    // file.
    EXPECT_TRUE(store->HasUnsavedChanges());
    EXPECT_EQ(store->GetInt("consent"), 1);
    // Closing could write to the file as well, so the bytes are compared only after the store is
    // gone.
    store.reset();
    EXPECT_TRUE(ReadFile(file) == bytes) << "the newer build's file was changed";
    EXPECT_TRUE(MovedAsideFiles(folder_).empty());
}

// Places where the store cannot keep a file: the game runs on with its settings in memory.
struct UnusableFolderCase {
    const char* name;
    fs::path (*prepare)(const fs::path& folder);  // answers the folder to open the store in
    rlim_t fileSizeLimit;                         // RLIM_INFINITY: no limit
};

void PrintTo(const UnusableFolderCase& unusable, std::ostream* out) {
    *out << unusable.name;
}

class KeyValueStoreUnusableFolder : public KeyValueStoreTest,
                                    public ::testing::WithParamInterface<UnusableFolderCase> {};

TEST_P(KeyValueStoreUnusableFolder, KeepsTheSettingsInMemoryAndSaysWhichFile) {
    const fs::path folder = GetParam().prepare(folder_);
    // Declared outside the branches because it outlives the size limit: the checks further down
    // run with the limit lifted.
    std::unique_ptr<KeyValueStore> store;
    if (GetParam().fileSizeLimit == RLIM_INFINITY) {
        store = KeyValueStore::Open(folder);
    } else {
        // Covers Open and the first Save, so on the full disk both have to cope without room for a
        // single byte.
        const FileSizeLimit full(GetParam().fileSizeLimit);
        store = KeyValueStore::Open(folder);
        store->SetInt("sound", 0);
        EXPECT_FALSE(store->Save());
    }
    EXPECT_FALSE(store->Persistent());
    const std::vector<std::string> errors = log_.Messages(LogType::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(folder.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("kept in memory only"), std::string::npos) << errors[0];

    store->SetInt("sound", 0);
    EXPECT_EQ(store->GetInt("sound", 1), 0);
    // Even with the limit lifted Save still fails: a store that fell back to memory stays there
    // until it is opened again.
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(store->HasUnsavedChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, KeyValueStoreUnusableFolder,
    ::testing::Values(UnusableFolderCase{"FolderIsAFile",
                                         [](const fs::path& folder) {
                                             // A plain file stands where the store expects its
                                             // folder, so no store file can be created below it.
                                             WriteFile(folder / "a file", "not a folder");
                                             return folder / "a file";
                                         },
                                         RLIM_INFINITY},
                      UnusableFolderCase{"StoreFileIsAFolder",
                                         [](const fs::path& folder) {
                                             // A folder takes the store's own file name, so the
                                             // parent folder is usable but the file cannot be
                                             // opened.
                                             fs::create_directories(folder / KeyValueStore::kFileName);
                                             return folder;
                                         },
                                         RLIM_INFINITY},
                      // A disk with no room left: no file may grow past zero bytes.
                      UnusableFolderCase{"FullDisk", [](const fs::path& folder) { return folder; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two processes start on one fresh folder at the same moment and save in turns: neither may see
// "database is locked", lose a save or fall back to memory.
TEST_F(KeyValueStoreTest, TwoProcessesShareOneStore) {
    // Starting at the same moment is down to timing, so it is tried ten times, each in a folder
    // that does not exist yet. A round leaves 2 x 20 keys of the processes' own and one shared
    // key.
    constexpr int kRounds = 10, kSaves = 20;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path folder = folder_ / ("round" + std::to_string(round));
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t children[2];
        for (int child = 0; child < 2; ++child) {
            children[child] = fork();
            ASSERT_GE(children[child], 0);
            if (children[child] != 0) continue;
            // The child closes its copy of the writing end. A read sees the end of the pipe only
            // when no process holds that end open, so keeping it would make the child wait for
            // itself.
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 0) _exit(4);  // both wait for the pipe to close
            // The child's errors go to its standard error, where the failed round shows them.
            const auto leave = [this](int status) {
                // The child has its own copy of the captured log, which the parent cannot see, so
                // the messages are printed here and any error turns the status into 5.
                for (const std::string& error : log_.Messages(LogType::Error))
                    fprintf(stderr, "%s\n", error.c_str());
                // _exit skips the destructors and TearDown, which would otherwise remove the
                // folder that the other process and the parent still use.
                _exit(log_.Count(LogType::Error) == 0 ? status : 5);
            };
            auto store = KeyValueStore::Open(folder);
            if (!store->Persistent()) leave(2);
            const std::string prefix = "process" + std::to_string(child) + ".";
            for (int i = 0; i < kSaves; ++i) {
                // Each process writes its own keys, which must all survive, and both write
                // "shared", so they also compete for the same row.
                store->SetInt(prefix + std::to_string(i), i);
                store->SetInt("shared", child);
                if (!store->Save()) leave(3);
            }
            leave(0);
        }
        close(start[0]);
        close(start[1]);  // both children start
        // Both children are waited for before the store is opened, so the parent reads the final
        // state.
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << ": a process failed, status " << status;
        }
        auto store = KeyValueStore::Open(folder);
        for (int child = 0; child < 2; ++child)
            for (int i = 0; i < kSaves; ++i)
                EXPECT_EQ(store->GetInt("process" + std::to_string(child) + "." + std::to_string(i), -1), i);
        // Neither process may have taken the other's half-made file for a corrupt one and moved it
        // aside.
        EXPECT_TRUE(MovedAsideFiles(folder).empty());
    }
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

}  // namespace
}  // namespace Tessel
