// The "CrossPromo.Quay" node: the endpoint addresses built from serviceUrl, and the move of the
// former plain-http default to https when the node is read.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/TestSupport.h"
#include "framework/crosspromo-quay/QuayConfigNode.h"

namespace Holmvane::CrossPromo::Quay {
namespace {

// Scheme, host and port are kept while path and query are dropped: "/some/path?x=1" leaves no
// trace in the endpoint, and a missing final slash makes no difference.
TEST(QuayConfigNode, EndpointsReplaceThePathOfTheServiceAddress) {
    QuayConfigNode node;
    for (const auto& [service, endpoint] : std::vector<std::pair<std::string, std::string>>{
             {"https://quay-dev.vantorq.com/", "https://quay-dev.vantorq.com/api/queue"},
             {"http://127.0.0.1:8080/some/path?x=1", "http://127.0.0.1:8080/api/queue"},
             {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/queue"}}) {
        node.serviceUrl = service;
        EXPECT_EQ(node.EndpointUrl("api/queue"), endpoint) << service;
    }
    // In turn: nothing at all, no scheme, a scheme other than http or https, and no host.
    for (const std::string service : {"", "quay.example/", "ftp://quay.example/", "https:///api"}) {
        node.serviceUrl = service;
        EXPECT_THROW(node.EndpointUrl("api/queue"), std::invalid_argument) << service;
    }
}

TEST(QuayConfigNode, TheFormerPlainDefaultIsUpgradedWhenRead) {
    Tessel::Testing::TempFolder folder;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tree reads the folder.
    std::ofstream(folder.path() / "quay.json")
        << R"({"CrossPromo.Quay": {"serviceUrl": "http://quay-dev.vantorq.com/"},
        "Other.Quay": {"serviceUrl": "http://127.0.0.1:8080/"}})";
    ConfigTree tree(folder.path());
    // Reading alone triggers the move, under whichever key the node is stored. The second address
    // is plain http too but stays as it is, so the match is on the former default and not on the
    // scheme.
    EXPECT_EQ(tree.GetDeserializedPropertyTree<QuayConfigNode>("CrossPromo.Quay")->serviceUrl,
              QuayConfigNode::DefaultServiceUrl);
    EXPECT_EQ(tree.GetDeserializedPropertyTree<QuayConfigNode>("Other.Quay")->serviceUrl,
              "http://127.0.0.1:8080/");

    // The return value tells whether the address was changed.
    QuayConfigNode node;
    EXPECT_FALSE(node.UpgradeVersion());  // already the https default
    node.serviceUrl = QuayConfigNode::FormerDefaultServiceUrl;
    EXPECT_TRUE(node.UpgradeVersion());
    EXPECT_EQ(node.serviceUrl, QuayConfigNode::DefaultServiceUrl);
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Quay
