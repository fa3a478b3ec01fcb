#include "net/software_update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "net/download_worker.h"
#include "platform/file_system.h"
#include "tools/recording_window.h"
#include "tools/test_support.h"
#include "tools/zip_builder.h"

namespace vyr::net {
namespace {

const char kHome[] = "http://home.example:8080";

// Addresses that are not the home server's origin, each with why.
const std::pair<std::string, const char*> kForeignSources[] = {
    {"http://home.example/pkg.zip", "the scheme's own port, not the home server's"},
    {"https://home.example:8080/pkg.zip", "another scheme"},
    {"http://www.home.example:8080/pkg.zip", "another host of the domain"},
    {"http://home.example.evil.example:8080/pkg.zip", "a look-alike host"},
    {"http://home.example:8080@evil.example/pkg.zip", "user information"},
    {"http://home.example:8080\\@evil.example/pkg.zip", "libcurl would connect to evil.example"},
    {"ftp://home.example:8080/pkg.zip", "FTP"},
    {"file:///tmp/pkg.zip", "a local file address"},
    {"file://home.example:8080/pkg.zip", "a file address naming the host"},
    {"c:\\packs\\pkg.zip", "a drive path"},
    {"", "nothing"},
};

TEST(SoftwareUpdateTest, PackagesFromAnywhereButTheHomeOriginAreRefused) {
  test::TestApp t;
  t.app.WriteString("misc", "HomeServer", kHome);
  test::TempDir source;
  const std::string local = source.File("pkg.zip");
  ASSERT_TRUE(test::WriteZip(local, {{"pages/new.htm", "<p>new</p>"}}));
  std::vector<std::pair<std::string, const char*>> sources(std::begin(kForeignSources),
                                                           std::end(kForeignSources));
  sources.push_back({local, "a local path to a good package"});
  sources.push_back({"file://" + local, "a file address of a good package"});

  test::RecordingWindow window;
  SoftwareUpdate update(t.app, nullptr, nullptr, nullptr);
  update.SetMainWindow(window.handle);
  update.SetProgramDirectory(source.File("program"));
  for (int kind = kInfoBoxPackage; kind <= kFixedChannelsPackage; ++kind) {
    t.app.Write(PackageKindOf(kind)->version, 5);
    for (const auto& [address, why] : sources) {
      SCOPED_TRACE(std::to_string(kind) + " " + address + ": " + why);
      EXPECT_FALSE(update.RequestPackageUpdate(kind, "6", address));
      EXPECT_EQ(update.PendingPackage(PackageRequestId(kind, 6)), "");
    }
  }
  // Nothing was started, posted, unpacked or recorded.
  platform::WindowMessages::Instance().DispatchPending();
  EXPECT_TRUE(window.got.empty());
  for (int kind = kInfoBoxPackage; kind <= kFixedChannelsPackage; ++kind) {
    EXPECT_EQ(t.app.GetOr(PackageKindOf(kind)->version, -1), 5);
    EXPECT_FALSE(update.OnPackageDownloaded(PackageRequestId(kind, 6), DownloadResult::kOk));
  }
  const std::string root = t.home.Path() + "/vyrelle/";
  for (const char* left : {"_TEMP/ibox.zip", "_TEMP/Vyr20.zip", "_TEMP/dict.zip", "_TEMP/VyrFixed.zip",
                           "Data/Default/pages/new.htm", "email/pages/new.htm"}) {
    EXPECT_FALSE(std::filesystem::exists(root + left)) << left;
  }
  EXPECT_FALSE(std::filesystem::exists(source.File("program")));
}

TEST(SoftwareUpdateTest, ASetupProgramFromAnywhereButTheHomeOriginIsRefusedWithoutAQuestion) {
  test::TestApp t;
  t.app.WriteString("misc", "HomeServer", kHome);
  test::RecordingWindow window;
  int dialogs = 0;
  SoftwareUpdate update(
      t.app, nullptr,
      [&](const std::string&, const std::string&, bool) { return ++dialogs, DownloadDialogResult::kDownloaded; },
      [](const std::string&) { return true; });
  update.SetMainWindow(window.handle);
  for (const auto& [address, why] : kForeignSources) {
    SCOPED_TRACE(address + ": " + why);
    EXPECT_FALSE(update.UpdateSoftware(address, true));
    EXPECT_FALSE(update.UpdateSoftware(address, false));
  }
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(t.boxes.boxes.empty());
  EXPECT_TRUE(update.SetupPath().empty());
  platform::WindowMessages::Instance().DispatchPending();
  EXPECT_TRUE(window.got.empty()) << "no close request";
  EXPECT_FALSE(update.StartSetupAtExit());
}

TEST(SoftwareUpdateTest, AFailedSetupDownloadIsRetriedThenTheProgramClosesAndStartsItAtExit) {
  test::TestApp t;  // every question answered yes
  t.app.WriteString("misc", "HomeServer", "http://home.example");
  test::RecordingWindow window;
  const std::vector<DownloadDialogResult> dialogResults = {DownloadDialogResult::kNotDownloaded,
                                                           DownloadDialogResult::kDownloaded};
  size_t dialogs = 0;
  std::vector<std::string> started;
  SoftwareUpdate update(
      t.app, nullptr,
      [&](const std::string& url, const std::string& dest, bool hidden) {
        EXPECT_TRUE(url == "http://home.example/vyrsetup.exe" && !hidden);
        test::WriteFile(dest, "#!/bin/sh\n");
        return dialogResults.at(dialogs++);
      },
      [&](const std::string& program) { return started.push_back(program), true; });
  update.SetMainWindow(window.handle);
  EXPECT_TRUE(update.UpdateSoftware("http://home.example/vyrsetup.exe", false));
  EXPECT_EQ(dialogs, 2u);
  ASSERT_EQ(t.boxes.boxes.size(), 1u);  // the retry question
  platform::WindowMessages::Instance().DispatchPending();
  ASSERT_EQ(window.got.size(), 1u);  // the main window's close command
  EXPECT_EQ(std::make_pair(window.got[0].message, window.got[0].wParam), std::make_pair(273u, platform::WParam{33459}));
  EXPECT_TRUE(started.empty()) << "started only at exit";
  EXPECT_TRUE(update.StartSetupAtExit());
  EXPECT_EQ(started, std::vector<std::string>{t.home.Path() + "/vyrelle/_TEMP/vyrsetup.exe"});

  // Given up after a failure: nothing to start at exit.
  t.boxes.answer = IDNO;
  SoftwareUpdate givenUp(
      t.app, nullptr,
      [](const std::string&, const std::string&, bool) { return DownloadDialogResult::kNotDownloaded; },
      [&](const std::string& program) { return started.push_back(program), true; });
  EXPECT_FALSE(givenUp.UpdateSoftware("http://home.example/vyrsetup.exe", false));
  EXPECT_FALSE(givenUp.StartSetupAtExit());
  EXPECT_EQ(started.size(), 1u);
}

}  // namespace
}  // namespace vyr::net
