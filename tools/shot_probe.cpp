// vesk_shot_probe <png> globe: checks a shot of the globe from far away: the centre pixel is
// lit, a disc of lit pixels is centred on the image (its edges equally far to the left and
// right, above and below), and the four 16 × 16 corner blocks are dark space (a few bright
// stars allowed). Prints what it measured; exit 0 when every check holds, 1 otherwise.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_read.h"
#include "texture/image_codec.h"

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
    const int xs[2] = {0, w - CORNER}, ys[2] = {0, h - CORNER};
    for (int y0 : ys)
        for (int x0 : xs) {
            const double mean = corner_mean(img, x0, y0);
            std::printf("corner (%d, %d) mean %.1f\n", x0, y0, mean);
            if (mean > CORNER_MEAN_MAX) failures.push_back("corner block not dark");
        }
    for (const std::string& f : failures) std::printf("FAILED: %s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[2]) != "globe") {
        std::fprintf(stderr, "usage: vesk_shot_probe <png> globe\n");
        return 2;
    }
    auto bytes = vesk::files::read_file(argv[1], size_t{1} << 28);
    if (!bytes) {
        std::printf("FAILED: %s\n", bytes.error().to_string().c_str());
        return 1;
    }
    auto img = vesk::texture::decode_rgba8(*bytes);
    if (!img) {
        std::printf("FAILED: %s\n", img.error().to_string().c_str());
        return 1;
    }
    return check_globe(*img);
}
