// Uploads and downloads of taunts against a stand-in of the game's web site
// on 127.0.0.1, through the runner's real HTTP requests: the upload reaches
// the upload page without the credentials showing in any output, and a
// download lands byte for byte in the numbered local file.
#include <chrono>
#include <thread>

#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"
#include "runner/net/async_requests.h"
#include "runner/net/http.h"
#include "taunt_files.h"

namespace gametest {
namespace {

const std::string kClip("\x00\x80\xFF\x10 clip", 9);

class TauntSite : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    setenv("VELMORANT_UPLOAD_USER", "tester", 1);
    setenv("VELMORANT_UPLOAD_PASSWORD", "secretwords", 1);
    setenv("VELMORANT_UPLOAD_TOKEN", "dGVzdGVyOnNlY3JldHdvcmRzCg==", 1);
    setenv("VELMORANT_UPLOAD_SCHEME", "http", 1);  // the stand-in speaks plain http
    Run(Client_Lists);
    Run(Add_Client_To_List, {40001, "127.0.0.1", 6510, "host", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Global(g::http_file_id) = "2015_12_15_14_5_9";
    Global(g::website) = site.base() + "/";
    Global(g::website_stripped) = site.base().substr(std::string("http://").size());
    Global(g::taunts_upload_path) = "user_uploads/tuploads.php";
    Global(g::taunts_path) = "user_uploads/sounds/";
    SetSelf(v::icomputer, 17502);
  }
  void TearDown() override {
    HTTP_Shutdown();
    for (const char* name :
         {"VELMORANT_UPLOAD_USER", "VELMORANT_UPLOAD_PASSWORD", "VELMORANT_UPLOAD_TOKEN", "VELMORANT_UPLOAD_SCHEME"})
      unsetenv(name);
    NetTest::TearDown();
  }
  // Lets the runner finish its requests (and hand over their results) until
  // `done` or five seconds pass.
  template <typename F>
  bool PollUntil(F done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      HTTP_Poll();
      HandleAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  HttpStandIn site{kClip};
};

TEST_F(TauntSite, AnUploadReachesTheUploadPageWithoutShowingTheCredentials) {
  WriteSaveFile(folder, "taunt2.tnt", kClip);
  EXPECT_GE(Run(HTTP_Upload_Taunt, {2}), Value(0));
  EXPECT_EQ(site.Request(0), std::optional<std::string>("/user_uploads/tuploads.php"));
  PollUntil([] { return HTTP_RunningWorkers() == 0; });
  for (const std::string& line : out.lines) {
    EXPECT_EQ(line.find("secretwords"), std::string::npos) << line;
    EXPECT_EQ(line.find("dGVzdGVyOnNlY3JldHdvcmRzCg=="), std::string::npos) << line;
  }
}

TEST_F(TauntSite, ADownloadLandsByteForByteInTheNumberedFile) {
  EXPECT_GE(Run(HTTP_Get_Taunt, {12345, 1}), Value(0));
  EXPECT_EQ(site.Request(0),
            std::optional<std::string>("/user_uploads/sounds/40001_2015_12_15_14_5_9_12345_taunt2%2Etnt"));
  ASSERT_TRUE(PollUntil([&] { return Exists("12345_taunt_2.tnt"); }));
  EXPECT_EQ(ReadSaveFile(folder, "12345_taunt_2.tnt"), kClip);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The form's values are escaped: a credential holding "&", "=" or a blank
// stays one value of the form.
TEST_F(TauntSite, TheUploadFormEscapesItsValues) {
  setenv("VELMORANT_UPLOAD_USER", "te&st=1", 1);
  setenv("VELMORANT_UPLOAD_PASSWORD", "p&w d", 1);
  WriteSaveFile(folder, "taunt1.tnt", kClip);
  EXPECT_GE(Run(HTTP_Upload_Taunt, {1}), Value(0));
  ASSERT_TRUE(site.Request(0).has_value());
  const std::string body = site.Body(0);
  EXPECT_EQ(
      body.rfind("usrname=te%26st%3D1&passwrd=p%26w%20d&title=upload&name=40001_2015_12_15_14_5_9_17502_taunt1%2Etnt"
                 "&taunt_no=1&sound=",
                 0),
      0u)
      << body;
}

// An upload carries the credentials: a site answering 307 with another host
// gets no second request, and neither does the other host.
TEST_F(TauntSite, AnUploadFollowsNoRedirect) {
  HttpStandIn elsewhere("", "200 OK", "", 0x7F000002u);
  HttpStandIn moved("", "307 Temporary Redirect", "Location: " + elsewhere.base() + "/steal\r\n");
  Global(g::website_stripped) = moved.base().substr(std::string("http://").size());
  WriteSaveFile(folder, "taunt1.tnt", kClip);
  EXPECT_GE(Run(HTTP_Upload_Taunt, {1}), Value(0));
  EXPECT_EQ(moved.Request(0), std::optional<std::string>("/user_uploads/tuploads.php"));
  PollUntil([] { return HTTP_RunningWorkers() == 0; });
  EXPECT_EQ(moved.Count(), 1u);
  EXPECT_EQ(elsewhere.Count(), 0u);
}

// Uploads go over https unless the player sets http; plain http says once
// that the credentials travel unencrypted.
TEST_F(TauntSite, UploadsUseHttpsUnlessSetToHttpWhichIsSaidOnce) {
  WriteSaveFile(folder, "taunt1.tnt", kClip);
  auto uploadUrl = [&] {
    const Value id = Run(HTTP_Upload_Taunt, {1});
    for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next)
      if (r->id == id.Int()) return r->url;
    return std::string();
  };
  auto warnings = [&] {
    size_t n = 0;
    for (const std::string& line : out.lines) n += line.find("travel unencrypted") != std::string::npos;
    return n;
  };
  unsetenv("VELMORANT_UPLOAD_SCHEME");
  EXPECT_EQ(uploadUrl().rfind("https://" + site.base().substr(7) + "/", 0), 0u);
  EXPECT_EQ(warnings(), 0u);
  setenv("VELMORANT_UPLOAD_SCHEME", "http", 1);
  EXPECT_EQ(uploadUrl().rfind(site.base() + "/", 0), 0u);
  EXPECT_EQ(uploadUrl().rfind(site.base() + "/", 0), 0u);
  EXPECT_EQ(warnings(), 1u);
}

// Downloads stop at the size of what they fetch: a site serving 10 MB for a
// clip, or one byte too many for an avatar, leaves no file behind.
TEST_F(TauntSite, DownloadsLongerThanAClipOrAnAvatarLeaveNoFile) {
  HttpStandIn huge(std::string(10 * 1024 * 1024, 'x'));
  HttpStandIn avatar(std::string(16385, 'a'));
  Global(g::website) = huge.base() + "/";
  Global(g::avatar_path) = "user_uploads/avatars/";
  const Value clip = Run(HTTP_Get_Taunt, {12345, 0});
  Global(g::website) = avatar.base() + "/";
  const Value image = Run(HTTP_Get_Avatar, {12345});
  EXPECT_GE(clip, Value(0));
  EXPECT_GE(image, Value(0));
  EXPECT_TRUE(huge.Request(0).has_value());
  EXPECT_TRUE(avatar.Request(0).has_value());
  PollUntil([] { return HTTP_RunningWorkers() == 0 && Async_Head() == nullptr; });
  EXPECT_EQ(HTTP_RunningWorkers(), 0);
  EXPECT_FALSE(Exists("12345_taunt_1.tnt"));
  EXPECT_FALSE(Exists("12345_image.avt"));
}

}  // namespace
}  // namespace gametest
