// TLS peers are verified: a server whose certificate nobody vouches for is refused.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "engine/web/WebClient.h"
#include "testing/Harness.h"

namespace Tessel {
namespace {

// Writes a self-signed certificate for 127.0.0.1 and its key into `folder`.
void WriteSelfSignedCertificate(const std::filesystem::path& folder) {
    // The smart pointers call OpenSSL's own free functions, so nothing leaks when an assertion
    // leaves the function early.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    ASSERT_TRUE(key && certificate);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from now for 3600 seconds, so the dates are in order and cannot be the reason for the
    // refusal.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name and the certificate is signed with its own key, which
    // makes it self-signed.
    X509_set_issuer_name(certificate.get(), name);
    // Comes after all fields are set because the signature covers them. X509_sign returns the
    // signature's size, or 0 on failure.
    ASSERT_GT(X509_sign(certificate.get(), key.get(), EVP_sha256()), 0);
    std::unique_ptr<FILE, decltype(&std::fclose)> cert(std::fopen((folder / "cert.pem").c_str(), "w"),
                                                       &std::fclose);
    std::unique_ptr<FILE, decltype(&std::fclose)> pem(std::fopen((folder / "key.pem").c_str(), "w"),
                                                      &std::fclose);
    ASSERT_TRUE(cert && pem);
    ASSERT_EQ(PEM_write_X509(cert.get(), certificate.get()), 1);
    // No cipher is given, so the key is written unencrypted and the server can load it without a
    // password.
    ASSERT_EQ(PEM_write_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
}

TEST(WebClientTls, RefusesAPeerWhoseCertificateDoesNotVerify) {
    ::Testing::Harness harness;
    // A fatal assertion in a helper leaves only the helper, so the is_valid() check below is what
    // stops this test when the files could not be made.
    WriteSelfSignedCertificate(harness.DataFolder());
    httplib::SSLServer server((harness.DataFolder() / "cert.pem").c_str(),
                              (harness.DataFolder() / "key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    // Written on the server's thread and read only after that thread has been joined, so a plain
    // bool is enough.
    bool served = false;
    server.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        served = true;
        response.set_content("secret", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    auto task = WebClient::Get().Send({.url = "https://127.0.0.1:" + std::to_string(port) + "/"});
    // Not a fatal assertion: returning here would destroy a joinable thread and terminate the
    // process.
    EXPECT_TRUE(harness.StepUntil(task));
    server.stop();
    listening.join();

    const WebResponse& answer = task.Result();
    EXPECT_EQ(answer.error, WebError::Tls) << answer.errorText;
    EXPECT_NE(answer.errorText.find("certificate"), std::string::npos) << answer.errorText;
    EXPECT_TRUE(answer.body.empty());
    // The refusal must come during the handshake, before the request itself is sent.
    EXPECT_FALSE(served);
}

}  // namespace
}  // namespace Tessel
