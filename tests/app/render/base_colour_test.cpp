// The globe's colour map from "assets/vesk_color.jpg" beside the working folder: a good image
// becomes the texture "vesk"; a file that is there but cannot be read or decoded is an error
// that names the texture and its cause, never a missing file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/offscreen.h"
#include "app/render/base_colour.h"
#include "texture/image_codec.h"

using namespace vesk;
namespace fs = std::filesystem;

namespace {

// A fresh working folder with an "assets" folder in it; the old working folder comes back after.
class WorkFolder {
public:
    // The old folder is read before the body changes it, and the process id in the name keeps two
    // test processes running at once out of each other's folder.
    explicit WorkFolder(const std::string& name)
        : old_dir_(fs::current_path()),
          dir_(fs::temp_directory_path() / ("vesk_" + name + "_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_ / "assets");
        fs::current_path(dir_);
    }
    // The working folder goes back first, so the process no longer stands inside the folder that
    // the next line removes.
    ~WorkFolder() {
        fs::current_path(old_dir_);
        fs::remove_all(dir_);
    }
    // A copy would put the working folder back and delete the same folder a second time.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    fs::path asset() const { return dir_ / "assets" / "vesk_color.jpg"; }
    // The stream closes when the function returns, so the bytes are in the file before a caller
    // goes on to load it.
    void write_asset(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(asset(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path old_dir_;
    fs::path dir_;
};

class BaseColourFixture : public testing::Test {
protected:
    // Built anew for each test, so no test sees the asset another one wrote.
    WorkFolder folder{"base_colour"};
    fs::path asset() const { return folder.asset(); }
    void write_asset(const std::vector<uint8_t>& bytes) const { folder.write_asset(bytes); }
};

// The pixel vector must hold width times height times four bytes, here 8 * 4 * 4 = 128, all of
// them 180. A failed encode is recorded as a test failure and gives an empty vector, because
// ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> small_jpeg() {
    texture::Rgba8Image img{8, 4, std::vector<uint8_t>(8 * 4 * 4, 180)};
    auto bytes = texture::encode_rgba8(img, texture::ImageFileKind::Jpeg);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

TEST_F(BaseColourFixture, AGoodImageIsTheTextureVesk) {
    gpu::Gpu& g = test::offscreen_gpu();
    write_asset(small_jpeg());
    auto loaded = app::load_base_colour(g.device, g.queue);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
    // Two layers: the outer result tells whether loading failed, the inner one whether there is a
    // texture at all.
    ASSERT_TRUE(loaded->has_value());
    auto desc = g.device.texture_desc((*loaded)->texture);
    ASSERT_TRUE(desc.has_value());
    EXPECT_EQ(desc->label, "vesk");
    EXPECT_EQ(desc->size.width, 8u);
    // The sRGB format makes the GPU turn the stored colour values into linear ones when a shader
    // samples them.
    EXPECT_EQ(desc->format, gpu::TextureFormat::Rgba8UnormSrgb);
    (*loaded)->release(g.device);
}

TEST_F(BaseColourFixture, AFileThatCannotBeUsedIsReportedWithItsCause) {
    gpu::Gpu& g = test::offscreen_gpu();
    struct Case {
        const char* name;
        // Puts the bad asset in place; it runs in the loop, not when the table is built.
        std::function<void()> lay;
        std::string cause;  // a part of the message after "vesk texture: "
    };
    const std::vector<uint8_t> jpeg = small_jpeg();
    // The first two cases can be read but not decoded, the second being the first 20 bytes of a
    // good JPEG. The third puts a folder at the file's path, so its cause names the path instead
    // of the image.
    const Case cases[] = {
        {"not an image", [&] { write_asset({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}); }, "equirect 'vesk'"},
        {"cut short", [&] { write_asset(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)); }, "equirect 'vesk'"},
        {"a folder", [&] { fs::create_directory(asset()); }, "vesk_color.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a file, a folder or nothing at all. Without it the folder case would collide
        // with the file left by the case before.
        fs::remove_all(asset());
        c.lay();
        auto loaded = app::load_base_colour(g.device, g.queue);
        // Must stop the test here, since the lines below read the error and a successful result
        // has none.
        ASSERT_FALSE(loaded.has_value());
        const std::string text = loaded.error().to_string();
        EXPECT_TRUE(text.starts_with("vesk texture: ")) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_EQ(text.find("missing"), std::string::npos) << text;
        EXPECT_FALSE(loaded.error().causes.empty()) << text;
    }
}

class BaseColourStateFixture : public test::HiddenWindowState {
protected:
    BaseColourStateFixture() : HiddenWindowState("base_colour_state") {}
};

TEST_F(BaseColourStateFixture, TheStateDoesNotStartOnAnUnreadableColourMapAndSaysWhy) {
    // This fixture brings no work folder, so the test makes its own; it must exist before the
    // state is created, which looks for the asset under the working folder.
    const WorkFolder folder("base_colour_state_assets");
    folder.write_asset({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
#if defined(__SANITIZE_ADDRESS__)
    // Works until the end of the test, so it also covers what the window and the state allocate
    // below.
    __lsan::ScopedDisabler no_leak_tracking;  // the software GL driver's blocks
#endif
    // SDL reads the GL attributes when it creates a window, so they have to be set first.
    gpu::set_window_gl_attributes();
    SDL_Window* win = SDL_CreateWindow("base_colour_state", 0, 0, 96, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr) << SDL_GetError();
    auto made = AppState::create(gpu::share_window(win));
    ASSERT_FALSE(made.has_value());
    const std::string text = made.error().to_string();
    // Searched for anywhere in the text, so a caller may put its own context in front.
    EXPECT_NE(text.find("vesk texture: "), std::string::npos) << text;
    EXPECT_EQ(text.find("missing"), std::string::npos) << text;
}

}  // namespace
