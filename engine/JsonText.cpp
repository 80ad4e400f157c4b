/*
 * Reads a file whole and turns failures into JsonError messages that begin with the source name.
 */
#include "engine/JsonText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Tessel {

namespace detail {
void ThrowJsonError(std::string_view source, std::string_view problem) {
    throw JsonError(std::string(source) + ": " + std::string(problem));
}
}  // namespace detail

std::string ReadTextFile(const std::filesystem::path& file, std::string_view source) {
    const std::string name = source.empty() ? file.string() : std::string(source);
    std::error_code error;
    // Checked first because some platforms open a folder as a stream and fail only on reading.
    // With the error code, a missing path gives false here and is reported by the open below.
    if (std::filesystem::is_directory(file, error)) detail::ThrowJsonError(name, "is a folder, not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) detail::ThrowJsonError(name, std::string("cannot be opened: ") + std::strerror(errno));
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) detail::ThrowJsonError(name, "cannot be read");
    return text;
}

}  // namespace Tessel
