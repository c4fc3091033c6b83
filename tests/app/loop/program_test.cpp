#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The game binary lands beside the test binary in the build folder.
fs::path game_binary() { return fs::read_symlink("/proc/self/exe").parent_path() / "vesk"; }

struct GameRun {
    int exit_code = -1;
    std::string log;
    bool contains(const std::string& s) const { return log.find(s) != std::string::npos; }
};

// Runs the game offscreen in a scratch folder with the given variables and arguments; `wrapper`
// goes in front of the binary (xvfb-run for a real window).
GameRun run_game(const std::string& env, const std::string& args, const std::string& wrapper = "") {
    fs::path dir = fs::temp_directory_path() / ("vesk_program_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string cmd = "cd '" + dir.string() + "' && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VESK_LOG=info " +
                      env + " " + wrapper + " '" + game_binary().string() + "' " + args + " 2>err.txt >/dev/null";
    int status = std::system(cmd.c_str());
    GameRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A wrapper that reports the game's own exit code there (its own may differ).
    if (std::ifstream code(dir / "exit_code.txt"); code) code >> r.exit_code;
    std::ifstream in(dir / "err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    r.log = ss.str();
    fs::remove_all(dir);
    return r;
}

}  // namespace

class Program : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(game_binary())) GTEST_SKIP() << "vesk is not built beside the tests";
    }
};

TEST_F(Program, RunsItsLoopOffscreenUntilTheWatchdogEndsIt) {
    GameRun r = run_game("VESK_EXIT_AFTER=1 VESK_FULLSCREEN=0", "");
    EXPECT_EQ(r.exit_code, 2) << r.log;
    EXPECT_TRUE(r.contains("Сон/гашение экрана ПК запрещены на время игры")) << r.log;
    EXPECT_TRUE(r.contains("Шина команд: протокол BUS/19")) << r.log;
    EXPECT_TRUE(r.contains("Adapter: ")) << r.log;
    EXPECT_TRUE(r.contains("Платформа: Desktop 1280×800 px, DPI×1.00, Landscape, ui_scale=1.00")) << r.log;
    EXPECT_TRUE(r.contains("WATCHDOG_EXIT: VESK_EXIT_AFTER=1 с истёк — самозавершение")) << r.log;
    EXPECT_LT(r.log.find("Шина команд"), r.log.find("Adapter: "));
    EXPECT_LT(r.log.find("Adapter: "), r.log.find("Платформа: "));
}

TEST_F(Program, WindowSizeFollowsFullscreenSwitchAndShot) {
    // Only "0" gives a window; anything else, or nothing, is fullscreen on the display.
    for (const char* value : {"1", "yes"}) {
        GameRun r = run_game(std::string("VESK_EXIT_AFTER=1 VESK_FULLSCREEN=") + value, "");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_FALSE(r.contains("Платформа: Desktop 1280×800 px")) << value << "\n" << r.log;
        EXPECT_TRUE(r.contains("Платформа: Desktop ")) << r.log;
    }
    // A trailing --shot leaves no path: the game starts normally.
    GameRun trailing = run_game("VESK_EXIT_AFTER=1", "--shot a.png --shot");
    EXPECT_EQ(trailing.exit_code, 2) << trailing.log;
    EXPECT_FALSE(trailing.contains("1280×800")) << trailing.log;
    EXPECT_FALSE(trailing.contains("capture failed")) << trailing.log;

    // A shot gets the 1280 × 800 window and ends the program by itself after the capture step.
    // This is the one run that exits normally: the software GL driver's blocks from presenting
    // a frame show up as indirect leaks with unreadable stacks, so leak checks stay off here.
    // The bound leaves room for the globe's warm-up frames on the software driver.
    GameRun shot = run_game("VESK_EXIT_AFTER=240 ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0", "--shot a.png --shot b.png");
    EXPECT_EQ(shot.exit_code, 0) << shot.log;
    EXPECT_TRUE(shot.contains("Платформа: Desktop 1280×800 px")) << shot.log;
    EXPECT_FALSE(shot.contains("WATCHDOG_EXIT")) << shot.log;
}

TEST_F(Program, EventLoopThatCannotStartEndsWithCode1) {
    GameRun r = run_game("SDL_VIDEODRIVER=no-such-driver VESK_EXIT_AFTER=5", "");
    EXPECT_EQ(r.exit_code, 1) << r.log;
    EXPECT_TRUE(r.contains("SetThreadExecutionState не применился")) << r.log;
}

TEST_F(Program, StartUpFailureEndsWithCode1) {
    // SDL's dummy video driver has no OpenGL: the window cannot be made.
    GameRun r = run_game("SDL_VIDEODRIVER=dummy VESK_EXIT_AFTER=20", "");
    EXPECT_EQ(r.exit_code, 1) << r.log;
    EXPECT_TRUE(r.contains("init failed: ")) << r.log;
    EXPECT_FALSE(r.contains("WATCHDOG_EXIT")) << r.log;
}

TEST_F(Program, OpensARealWindowOnAnXServer) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    // xvfb-run's own exit code also reports trouble removing its temporary folder after the
    // game ended (seen on a loaded machine), so the game's code is taken from inside.
    GameRun r = run_game("SDL_VIDEODRIVER=x11 VESK_EXIT_AFTER=2", "",
                         "xvfb-run -a -s '-screen 0 1600x900x24' sh -c '\"$0\"; echo $? > exit_code.txt'");
    EXPECT_EQ(r.exit_code, 2) << r.log;
    EXPECT_TRUE(r.contains("Платформа: Desktop 1600×900 px")) << r.log;
}
