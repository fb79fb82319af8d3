// Field-of-view sync: the channel's zoom entry read from the sync file and applied.
#include "InternalSupport.h"

using namespace sensortest;

namespace {

const char* const kSyncFile = "/mnt/mtd/hd1/program/config/sync_fov.ini";

// Each test writes a sync file under the flash root, runs sync_fov() with stdout captured, and
// judges it by two traces: the printed lines and the recorded ISP calls. The root is declared
// before the controller so that it exists when the controller is built and goes away after it.
class FovTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;

    // Returns the zoom positions sent so far, in order, and checks that each went to the given
    // zero-based channel. It reads the whole call log, so a caller that wants one run's values
    // must clear the log first.
    std::vector<int> zoomApplied(int channel)
    {
        std::vector<int> out;
        for (const auto& call : callsOf(KEY_MZ_POSITION, IA_CMD_OPT_SET)) {
            EXPECT_EQ(channel, call.channel);
            out.push_back(call.value());
        }
        return out;
    }
};

TEST_F(FovTest, ReadsTheChannelsEntriesLineByLine)
{
    // A row expects one printed line for each line read, showing the values known by then, with -1
    // for one not yet found. In the first row both values are known after line two, so 999 is
    // neither printed nor applied.
    struct Case {
        const char* name;
        int camera;
        const char* file;
        const char* printed;
        std::vector<int> applied;
    } cases[] = {
        {"zoom, then focus: ends early",
         1,
         "zoom1=120,\nfocus1=300,\nzoom1=999,\n",
         "zoom= 120,focus= -1 \nzoom= 120,focus= 300 \n",
         {120}},
        {"focus without a comma after it is not read", 1, "zoom1=120,focus1=300\n", "zoom= 120,focus= -1 \n", {120}},
        {"later entries overwrite earlier ones",
         1,
         "zoom1=10,\nzoom1=20,\n",
         "zoom= 10,focus= -1 \nzoom= 20,focus= -1 \n",
         {20}},
        {"no entry for this channel",
         1,
         "zoom2=50,focus2=60,\n[fov]\n",
         "zoom= -1,focus= -1 \nzoom= -1,focus= -1 \n",
         {}},
        {"zero is never applied", 1, "zoom1=0,\n", "zoom= 0,focus= -1 \n", {}},
        {"a negative zoom is never applied", 1, "zoom1=-5,focus1=9,\n", "zoom= -5,focus= 9 \n", {}},
        {"no '=' after the key", 1, "zoom1 120,\n", "zoom= -1,focus= -1 \n", {}},
        {"channel 2 reads its own entries",
         2,
         "zoom1=10,focus1=11,\nzoom2=70,focus2=71,\n",
         "zoom= -1,focus= -1 \nzoom= 70,focus= 71 \n",
         {70}},
        {"the lens's last position is applied", 1, "zoom1=31424,\n", "zoom= 31424,focus= -1 \n", {31424}},
    };
    // One controller serves all rows, so a row that expects -1 after an earlier row found 20 also
    // shows that values start afresh on each call.
    for (const Case& k : cases) {
        TA::cameraId(c) = k.camera;
        root.write(kSyncFile, k.file);
        sim::clearIspCalls();
        bool ok = false;
        const std::string out = captureStdout([&] { ok = c.sync_fov(); });
        EXPECT_TRUE(ok) << k.name;
        EXPECT_EQ(k.printed, out) << k.name;
        // Camera numbers start at 1 and ISP channels at 0, so camera 2 must show up as channel 1.
        EXPECT_EQ(k.applied, zoomApplied(k.camera - 1)) << k.name;
    }
}

TEST_F(FovTest, ZoomBeyondTheLensIsReportedAndNeverSent)
{
    // Held to int first, then refused: the motor never sees a position it cannot reach.
    for (const char* file : {"zoom1=31425,\n", "zoom1=99999999999,focus1=5,\n"}) {
        // 31425 is one past the last position and 99999999999 does not fit an int. Both must give
        // the same report, and the sync still returns true.
        SCOPED_TRACE(file);
        root.write(kSyncFile, file);
        sim::clearIspCalls();
        const std::string out = captureStdout([&] { EXPECT_TRUE(c.sync_fov()); });
        EXPECT_NE(std::string::npos, out.find("beyond the lens's last position(31424)")) << out;
        EXPECT_TRUE(zoomApplied(0).empty());
    }
}

TEST_F(FovTest, MissingFilePrintsAndAppliesNothing)
{
    bool ok = false;
    // No sync file was written in this test, and its absence still counts as success.
    const std::string out = captureStdout([&] { ok = c.sync_fov(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ("", out);
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(FovTest, LinesArePrintedAtEveryDebugLevel)
{
    // Even with the level at -1 the line comes out, so this print does not depend on the debug
    // setting.
    setDebugFile(root, -1);
    root.write(kSyncFile, "zoom1=120,\n");
    const std::string out = captureStdout([&] { c.sync_fov(); });
    EXPECT_EQ("zoom= 120,focus= -1 \n", out);
}

TEST_F(FovTest, WithoutALensTheZoomIsAcceptedUnsent)
{
    // With a lens a zoom of 120 would be sent; without one the call succeeds and the ISP log stays
    // empty.
    TA::hasLensId(c) = false;
    root.write(kSyncFile, "zoom1=120,focus1=300,\n");
    captureStdout([&] { EXPECT_TRUE(c.sync_fov()); });
    EXPECT_TRUE(sim::ispCalls().empty());
}

}  // namespace
