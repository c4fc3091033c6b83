// vesk_shot_probe <png> <check> [<other png>]: checks an image written by `vesk --shot`.
// Prints what it measured; exit 0 when every check holds, 1 otherwise.
//   globe   a shot of the globe from far away: the centre pixel is lit, a disc of lit pixels is
//           centred on the image (its edges equally far to the left and right, above and
//           below), and the four 16 × 16 corner blocks are dark space (a few bright stars
//           allowed); the upper-left block is taken just right of the HUD readouts.
//   reddish the red channel outweighs the blue one on average: the Martian ground in red-first
//           order (a swapped pair of channels would turn it blue).
//   amber   some pixels are amber (much more red than blue), as a warning line is drawn.
//   varied  the picture is not one flat colour: outside the HUD readouts' block, at least 1 % of
//           the pixels differ from the mean colour by more than 16 steps in some channel.
//   same    the other image has the same size and differs by at most one colour step in every
//           channel outside the HUD readouts' block in the upper-left corner.
//   match   <png> match <reference png> <run output> [top=<y>] [mask=<x>,<y>,<w>,<h>...]: the
//           image matches its reference (at most 0.1 % of the pixels off by more than two colour
//           steps in some channel), leaving out the two frame-rate lines of the readouts (their
//           top in pixels, default the corner's) and each mask rectangle (other figures that
//           follow the wall clock). When not, the difference picture is written beside the
//           image as "<image>_diff.png". The renderer and GL version the references were made
//           with stand in "renderer.txt" beside the reference; when the run's "Adapter:" log
//           line names others, one line says so and the exit code is 77 (skipped).

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_read.h"
#include "texture/image_codec.h"
#include "texture/image_compare.h"

namespace {

using vesk::texture::Rgba8Image;

constexpr int LIT_MIN = 80;       // brightest channel of a lit pixel
constexpr int DARK_MAX = 48;      // brightest channel of a dark pixel
constexpr int EDGE_RUN = 3;       // dark pixels in a row that end the disc (a star is one)
constexpr int EDGE_SLACK = 2;     // pixels the opposite edges may differ by
constexpr int CORNER = 16;        // corner block side
constexpr double CORNER_MEAN_MAX = DARK_MAX;  // mean brightest channel of a corner block

int brightness(const Rgba8Image& img, int x, int y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 4];
    return std::max({p[0], p[1], p[2]});
}

// Steps from the centre until a run of dark pixels; the distance to its first pixel.
int edge_distance(const Rgba8Image& img, int cx, int cy, int dx, int dy) {
    int run = 0;
    for (int d = 1;; ++d) {
        const int x = cx + dx * d, y = cy + dy * d;
        if (x < 0 || y < 0 || x >= static_cast<int>(img.width) || y >= static_cast<int>(img.height)) return d;
        run = brightness(img, x, y) <= DARK_MAX ? run + 1 : 0;
        if (run == EDGE_RUN) return d - EDGE_RUN + 1;
    }
}

double corner_mean(const Rgba8Image& img, int x0, int y0) {
    double sum = 0.0;
    for (int y = y0; y < y0 + CORNER; ++y)
        for (int x = x0; x < x0 + CORNER; ++x) sum += brightness(img, x, y);
    return sum / (CORNER * CORNER);
}

// The readouts' block at UI scale 1: digit pixel d = max(round(H / 240), 2); six lines from
// 4d down to 42d, numbers of up to 19 glyphs 4d apart from 4d to the right.
struct Block {
    uint32_t right = 0, bottom = 0;
};
Block readouts_block(uint32_t height) {
    const uint32_t d = std::max<uint32_t>(static_cast<uint32_t>(std::lround(height / 240.0)), 2);
    return {84 * d, 44 * d};
}

int check_globe(const Rgba8Image& img) {
    const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
    std::vector<std::string> failures;
    if (w < 2 * CORNER || h < 2 * CORNER) failures.push_back("image too small");
    const int cx = w / 2, cy = h / 2;
    const int centre = brightness(img, cx, cy);
    std::printf("centre (%d, %d) brightness %d\n", cx, cy, centre);
    if (centre < LIT_MIN) failures.push_back("centre pixel not lit");
    const int left = edge_distance(img, cx, cy, -1, 0), right = edge_distance(img, cx, cy, 1, 0);
    const int up = edge_distance(img, cx, cy, 0, -1), down = edge_distance(img, cx, cy, 0, 1);
    std::printf("disc edges: left %d right %d up %d down %d\n", left, right, up, down);
    if (std::abs(left - right) > EDGE_SLACK || std::abs(up - down) > EDGE_SLACK)
        failures.push_back("disc not centred");
    if (std::abs(left + right - up - down) > 2 * EDGE_SLACK) failures.push_back("disc not round");
    if (left + right < h / 10 || left >= cx || up >= cy) failures.push_back("no disc inside the image");
    // The upper-left block sits just right of the HUD readouts, which cover that corner.
    const int readouts_right = static_cast<int>(readouts_block(img.height).right);
    const int xs[2] = {0, w - CORNER}, ys[2] = {0, h - CORNER};
    for (int y0 : ys)
        for (int corner_x : xs) {
            const int x0 = corner_x == 0 && y0 == 0 ? std::min(readouts_right, w - CORNER) : corner_x;
            const double mean = corner_mean(img, x0, y0);
            std::printf("corner (%d, %d) mean %.1f\n", x0, y0, mean);
            if (mean > CORNER_MEAN_MAX) failures.push_back("corner block not dark");
        }
    for (const std::string& f : failures) std::printf("FAILED: %s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

// An amber pixel: bright red, far more red than blue. A red image: red over blue on average.
constexpr int AMBER_MIN_RED = 180;
constexpr int AMBER_RED_OVER_BLUE = 60;
constexpr int AMBER_MIN_PIXELS = 20;
constexpr double REDDISH_MEAN_MARGIN = 20.0;
constexpr int SAME_MAX_STEP = 1;
constexpr int VARIED_STEP = 16;
constexpr double VARIED_SHARE = 0.01;

int check_reddish(const Rgba8Image& img) {
    double red = 0.0, blue = 0.0;
    const size_t n = static_cast<size_t>(img.width) * img.height;
    for (size_t i = 0; i < n; ++i) {
        red += img.pixels[i * 4];
        blue += img.pixels[i * 4 + 2];
    }
    red /= static_cast<double>(std::max<size_t>(n, 1));
    blue /= static_cast<double>(std::max<size_t>(n, 1));
    std::printf("mean red %.1f blue %.1f\n", red, blue);
    if (red - blue >= REDDISH_MEAN_MARGIN) return 0;
    std::printf("FAILED: red does not outweigh blue\n");
    return 1;
}

int check_amber(const Rgba8Image& img) {
    int count = 0;
    const size_t n = static_cast<size_t>(img.width) * img.height;
    for (size_t i = 0; i < n; ++i) {
        const int r = img.pixels[i * 4], b = img.pixels[i * 4 + 2];
        if (r >= AMBER_MIN_RED && r - b >= AMBER_RED_OVER_BLUE) ++count;
    }
    std::printf("amber pixels %d\n", count);
    if (count >= AMBER_MIN_PIXELS) return 0;
    std::printf("FAILED: fewer than %d amber pixels\n", AMBER_MIN_PIXELS);
    return 1;
}

int check_varied(const Rgba8Image& img) {
    const Block block = readouts_block(img.height);
    const auto outside = [&](uint32_t x, uint32_t y) { return x >= block.right || y >= block.bottom; };
    double mean[3] = {0.0, 0.0, 0.0};
    size_t n = 0;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            if (!outside(x, y)) continue;
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            for (int c = 0; c < 3; ++c) mean[c] += p[c];
            ++n;
        }
    for (double& m : mean) m /= static_cast<double>(std::max<size_t>(n, 1));
    size_t off = 0;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            if (!outside(x, y)) continue;
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(p[c] - mean[c]) > VARIED_STEP;
            off += differs;
        }
    std::printf("mean colour %.1f %.1f %.1f, pixels off it by more than %d steps %zu of %zu\n", mean[0], mean[1], mean[2],
                VARIED_STEP, off, n);
    if (n > 0 && static_cast<double>(off) >= VARIED_SHARE * static_cast<double>(n)) return 0;
    std::printf("FAILED: the picture is nearly one flat colour\n");
    return 1;
}

int check_same(const Rgba8Image& a, const Rgba8Image& b) {
    if (a.width != b.width || a.height != b.height) {
        std::printf("FAILED: sizes %ux%u and %ux%u\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    const Block block = readouts_block(a.height);
    const vesk::texture::PixelRect readouts{0, 0, block.right, block.bottom};
    const vesk::texture::ImageDifference d =
        vesk::texture::compare_images(a, b, {&readouts, 1}, {.max_step = SAME_MAX_STEP});
    if (!d.same_size) {
        std::printf("FAILED: the images' pixel data do not match their sizes\n");
        return 1;
    }
    std::printf("largest step %d, pixels beyond one step %llu (readouts block %ux%u left out)\n", d.largest_step,
                static_cast<unsigned long long>(d.off), block.right, block.bottom);
    if (d.off == 0) return 0;
    std::printf("differing pixels within x %u..%u, y %u..%u\n", d.off_box.x, d.off_box.x + d.off_box.width - 1,
                d.off_box.y, d.off_box.y + d.off_box.height - 1);
    std::printf("FAILED: the images differ by more than one colour step\n");
    return 1;
}

std::optional<Rgba8Image> load(const char* path) {
    auto bytes = vesk::files::read_file(path, size_t{1} << 28);
    if (!bytes) {
        std::printf("FAILED: %s\n", bytes.error().to_string().c_str());
        return std::nullopt;
    }
    auto img = vesk::texture::decode_rgba8(*bytes);
    if (!img) {
        std::printf("FAILED: %s\n", img.error().to_string().c_str());
        return std::nullopt;
    }
    return std::move(*img);
}

// The renderer and GL version in a run's "Adapter:" log line, as "renderer.txt" holds them.
constexpr int SKIPPED = 77;

std::optional<std::string> quoted_field(const std::string& line, const std::string& key) {
    const size_t at = line.find(key + ": \"");
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + key.size() + 3;
    const size_t end = line.find('"', start);
    if (end == std::string::npos) return std::nullopt;
    return line.substr(start, end - start);
}

std::optional<std::string> renderer_record(const std::string& log) {
    const size_t at = log.find("Adapter: AdapterInfo {");
    if (at == std::string::npos) return std::nullopt;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const auto name = quoted_field(line, "name"), version = quoted_field(line, "driver_info");
    if (!name || !version) return std::nullopt;
    return "GL_RENDERER: " + *name + "\nGL_VERSION: " + *version + "\n";
}

std::optional<std::string> read_text(const std::string& path) {
    auto bytes = vesk::files::read_file(path, size_t{1} << 26);
    if (!bytes) {
        std::printf("FAILED: %s\n", bytes.error().to_string().c_str());
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) line += c == '\n' ? std::string(", ") : std::string(1, c);
    while (line.ends_with(", ")) line.resize(line.size() - 2);
    return line;
}

int print_renderer(const char* output_path) {
    const auto log = read_text(output_path);
    if (!log) return 1;
    const auto record = renderer_record(*log);
    if (!record) {
        std::printf("FAILED: no \"Adapter:\" line in %s\n", output_path);
        return 1;
    }
    std::fputs(record->c_str(), stdout);
    return 0;
}

// The two frame-rate lines of the readouts, five digits wide, with a pixel of slack around.
vesk::texture::PixelRect frame_rate_lines(uint32_t height, double top) {
    const double d = std::max(std::round(height / 240.0), 2.0);
    const double y0 = std::max(4.0 * d, top);
    const auto y = static_cast<uint32_t>(std::max(std::floor(y0) - 1.0, 0.0));
    return {static_cast<uint32_t>(4.0 * d) - 1, y, static_cast<uint32_t>(20.0 * d) + 2,
            static_cast<uint32_t>(std::ceil(y0 + 11.0 * d)) + 1 - y};
}

std::string diff_path(const std::string& image) {
    std::filesystem::path p(image);
    return (p.parent_path() / (p.stem().string() + "_diff.png")).string();
}

std::optional<double> parse_number(const char* text) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// What a match leaves out: the readouts' top and further rectangles.
struct LeftOut {
    double readouts_top = 0.0;
    std::vector<vesk::texture::PixelRect> masks;
};

std::optional<LeftOut> left_out(int argc, char** argv, int first) {
    LeftOut out;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("top=")) {
            const auto top = parse_number(arg.c_str() + 4);
            if (!top) return std::nullopt;
            out.readouts_top = *top;
            continue;
        }
        unsigned x = 0, y = 0, w = 0, h = 0;
        int used = 0;
        if (!arg.starts_with("mask=") || std::sscanf(arg.c_str() + 5, "%u,%u,%u,%u%n", &x, &y, &w, &h, &used) != 4 ||
            arg.size() != 5 + static_cast<size_t>(used))
            return std::nullopt;
        out.masks.push_back({x, y, w, h});
    }
    return out;
}

int check_match(const std::string& image_path, const Rgba8Image& img, const std::string& reference_path,
                const std::string& output_path, const LeftOut& left) {
    const auto log = read_text(output_path);
    if (!log) return 1;
    const auto made_with = read_text((std::filesystem::path(reference_path).parent_path() / "renderer.txt").string());
    if (!made_with) return 1;
    const auto run_with = renderer_record(*log);
    if (!run_with) {
        std::printf("FAILED: no \"Adapter:\" line in the run's output\n");
        return 1;
    }
    if (*run_with != *made_with) {
        std::printf("SKIPPED: the reference was made with %s; this run has %s\n", one_line(*made_with).c_str(),
                    one_line(*run_with).c_str());
        return SKIPPED;
    }
    const auto reference = load(reference_path.c_str());
    if (!reference) return 1;
    std::vector<vesk::texture::PixelRect> masks = left.masks;
    const vesk::texture::PixelRect mask = frame_rate_lines(img.height, left.readouts_top);
    masks.push_back(mask);
    const vesk::texture::ImageDifference d = vesk::texture::compare_images(img, *reference, masks);
    if (!d.same_size) {
        std::printf("FAILED: size %ux%u, the reference's %ux%u\n", img.width, img.height, reference->width,
                    reference->height);
        return 1;
    }
    std::printf("largest step %d, pixels beyond two steps %llu of %llu (frame-rate lines %ux%u at %u,%u and %zu "
                "more rectangles left out)\n",
                d.largest_step, static_cast<unsigned long long>(d.off), static_cast<unsigned long long>(d.compared),
                mask.width, mask.height, mask.x, mask.y, left.masks.size());
    if (vesk::texture::images_match(d)) return 0;
    std::printf("differing pixels within x %u..%u, y %u..%u\n", d.off_box.x, d.off_box.x + d.off_box.width - 1,
                d.off_box.y, d.off_box.y + d.off_box.height - 1);
    const std::string out = diff_path(image_path);
    if (auto written = vesk::texture::write_image(out, d.picture); written)
        std::printf("difference picture: %s\n", out.c_str());
    else
        std::printf("difference picture not written: %s\n", written.error().to_string().c_str());
    std::printf("FAILED: more than 0.1 %% of the pixels differ from %s\n", reference_path.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string check = argc >= 3 ? argv[2] : "";
    const bool pair = check == "same";
    const bool match = check == "match";
    const bool args_fit = match ? argc >= 5 : argc == (pair ? 4 : 3);
    if (!args_fit || (check != "globe" && check != "reddish" && check != "amber" && check != "varied" && check != "renderer" && !pair &&
                     !match)) {
        std::fprintf(stderr, "usage: vesk_shot_probe <png> globe|reddish|amber|varied, <png> same <other png>, "
                             "<png> match <reference png> <run output> [top=<y>] [mask=<x>,<y>,<w>,<h>...], "
                             "or <run output> renderer\n");
        return 2;
    }
    if (check == "renderer") return print_renderer(argv[1]);
    const std::optional<LeftOut> left = match ? left_out(argc, argv, 5) : LeftOut{};
    if (!left) {
        std::fprintf(stderr, "expected top=<y> or mask=<x>,<y>,<w>,<h> after the run output\n");
        return 2;
    }
    const auto img = load(argv[1]);
    if (!img) return 1;
    if (match) return check_match(argv[1], *img, argv[3], argv[4], *left);
    if (check == "globe") return check_globe(*img);
    if (check == "reddish") return check_reddish(*img);
    if (check == "amber") return check_amber(*img);
    if (check == "varied") return check_varied(*img);
    const auto other = load(argv[3]);
    if (!other) return 1;
    return check_same(*img, *other);
}
