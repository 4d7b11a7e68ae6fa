#include "integration/HandOffRequests.h"

#include "hosts/Hosts.h"
#include "platform/Registry.h"
#include "queue/QueueHarness.h"
#include "servers/TestServers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(HandOffRequests, LinkBecomesAHostThatListsTheLinksFolder)
{
    const THost host = HostFromBrowserURL("ftp://jo:s%40fe@files.example:2121/pub/sub/readme.txt");
    EXPECT_EQ(host.Hostname, "files.example");
    EXPECT_EQ(host.CommonName, "files.example");
    EXPECT_EQ(host.Port, 2121);
    EXPECT_EQ(host.Username, "jo");
    EXPECT_EQ(host.Password, "s@fe");
    EXPECT_FALSE(host.IsAnonymous);
    EXPECT_EQ(host.InitialRemoteDirectory, "/pub/sub/");
    EXPECT_TRUE(HostFromBrowserURL("ftp://anon.example").IsAnonymous);
    EXPECT_NE(HostFromBrowserURL("ftp://a/").HostID, HostFromBrowserURL("ftp://a/").HostID);
    EXPECT_THROW(HostFromBrowserURL("http://not.ftp/"), EHostURLError);
    EXPECT_THROW(HostFromBrowserURL("ftp:///no-host"), EHostURLError);
}

TEST(HandOffRequests, HostIndexFollowsTheRegistryAndRefusesWhatIsGone)
{
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString();
    TRegistry registry(data);
    THosts hosts(data);
    EXPECT_EQ(ResolveUploadHost(registry, hosts, 0), nullptr); // no index key yet

    std::vector<std::string> ids;
    for (const char* name : {"b", "a", "c"}) {
        THost host;
        host.CommonName = name;
        hosts.AddOrUpdate(host);
        ids.push_back(host.HostID);
    }
    const auto order = registry.SubKeyNames(THosts::RegistryKey);
    ASSERT_EQ(order.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const THost* found = ResolveUploadHost(registry, hosts, i);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->HostID, order[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(ResolveUploadHost(registry, hosts, 3), nullptr); // equal to the count
    EXPECT_EQ(ResolveUploadHost(registry, hosts, -1), nullptr);

    // The index names a host the tree no longer has.
    THosts other(QTemporaryDir().path().toStdString());
    EXPECT_EQ(ResolveUploadHost(registry, other, 0), nullptr);
}

TEST(HandOffRequests, FilesBecomeUploadsMarkedToRunWithoutStartingTransfers)
{
    QueueHarness harness;
    FixtureTree tree;
    const std::string root = tree.Root();
    THost host;
    host.CommonName = "h";
    host.InitialRemoteDirectory = "/incoming";
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(root + "/file" + std::to_string(i) + ".txt");
        WriteWholeFile(paths.back(), "x");
    }
    auto items = QueueHandedUploads(*harness.Manager, host, "", paths);
    ASSERT_EQ(items.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i]->RemoteRoot, "/incoming/");
        EXPECT_EQ(items[i]->LocalRoot, root + "/");
        EXPECT_EQ(items[i]->LocalFilename, paths[i]);
        EXPECT_EQ(items[i]->GetRemoteFilename(), "/incoming/file" + std::to_string(i) + ".txt");
        EXPECT_TRUE(items[i]->Scheduled);
        EXPECT_EQ(items[i]->Host.HostID, host.HostID);
    }
    items = QueueHandedUploads(*harness.Manager, host, "/chosen", {root + "/sub/", "relative.txt"});
    ASSERT_EQ(items.size(), 1u); // the relative name is left out
    EXPECT_TRUE(items[0]->IsDirectory);
    EXPECT_EQ(items[0]->RemoteRoot, "/chosen/");
    EXPECT_EQ(items[0]->LocalFilename, root + "/sub");
    EXPECT_EQ(harness.Manager->Count(), 6u);
    EXPECT_EQ(harness.Manager->ThreadsStarted(), 0u);
}
