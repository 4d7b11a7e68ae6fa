// tovrel-ftp-cli run as a program against vsftpd, and its address parsing.
#include "cli/CliOptions.h"
#include "CliRunner.h"
#include "servers/TestServers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace {

using Result = CliResult;

}  // namespace

TEST(CliUrl, ParsesCredentialsPortAndPath)
{
    const auto url = ParseCliUrl("ftp://us%40er:p%3Ass@host.example:2121/dir/a%20b.txt");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->User, "us@er");
    EXPECT_EQ(url->Password, "p:ss");
    EXPECT_EQ(url->Host, "host.example");
    EXPECT_EQ(url->Port, 2121);
    EXPECT_EQ(url->Path, "/dir/a b.txt");
    const auto v6 = ParseCliUrl("ftp://[::1]:21");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->Host, "::1");
    EXPECT_EQ(v6->Path, "/");
    for (const char* bad : {"http://x/", "ftp://", "ftp://host:0/", "ftp://host:99999/", "ftp://[::1/"})
        EXPECT_FALSE(ParseCliUrl(bad)) << bad;
}

TEST(CliFtp, GetPutLsQuoteAgainstVsftpd)
{
    FixtureTree tree;
    VsftpdServer server(tree.Root());
    const std::string work = MakeTempDir("tovrel-cli-");
    const std::string base = "ftp://" + server.User() + ":" + server.Password() + "@127.0.0.1:" +
                             std::to_string(server.Port());

    auto r = RunCli("get " + base + "/data.bin -", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ReadWholeFile(tree.Root() + "/data.bin"));

    WriteWholeFile(work + "/part.bin", ReadWholeFile(tree.Root() + "/data.bin").substr(0, 1000));
    r = RunCli("get --active " + base + "/data.bin " + work + "/part.bin --resume", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(work + "/part.bin"), ReadWholeFile(tree.Root() + "/data.bin"));

    const std::string content = FixtureTree::Pattern(70000, 3);
    WriteWholeFile(work + "/up.bin", content.substr(0, 20000));
    r = RunCli("put " + work + "/up.bin " + base + "/upload/up.bin", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    WriteWholeFile(work + "/up.bin", content);
    r = RunCli("put --epsv " + work + "/up.bin " + base + "/upload/up.bin --resume", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(tree.Root() + "/upload/up.bin"), content);

    r = RunCli("ls --raw --log " + base + "/sub", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("inner.txt"), std::string::npos);
    EXPECT_NE(r.err.find("Command> PASS ******"), std::string::npos);
    EXPECT_EQ(r.err.find(server.Password()), std::string::npos);

    r = RunCli("quote " + base + "/ SIZE big.sparse", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "213 3221225472\r\n");

    r = RunCli("get ftp://" + server.User() + ":bad@127.0.0.1:" + std::to_string(server.Port()) + "/data.bin -", work);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("530"), std::string::npos);

    r = RunCli("get " + base + "/missing.bin " + work + "/missing.bin", work);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("550"), std::string::npos);
    RemoveTree(work);
}
