/*
 * Opens a map pack folder and hands out its pages as decoded bytes. VeskPack::open finds the
 * manifest, checks the version and page size, loads the index into a hash map and opens one file
 * per layer. It takes the index records as they stand, and read_page checks a record's sizes and
 * codec when that page is asked for. Reading then goes in two stages: the stored bytes come off
 * the disk under the layer's own lock, and decoding runs after the lock is released, with a zstd
 * context borrowed from DecoderPool.
 */
#include "map_pack/pack.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include "files/file_read.h"
#include "files/json_read.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view MANIFEST_SUFFIX = ".manifest.json";
constexpr char INDEX_MAGIC[8] = {'T', 'V', 'P', 'K', 'I', 'D', 'X', '1'};
constexpr char LAYER_MAGIC[8] = {'T', 'V', 'P', 'K', '1', 'P', 'A', 'K'};
constexpr uint64_t INDEX_HEADER = 16;
constexpr uint64_t INDEX_RECORD = 40;

// Builds the value byte by byte, lowest first, so neither the host's byte order nor the pointer's
// alignment matters. Bytes 01 02 00 00 give 1 + 2·256 = 513.
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t read_u64(const uint8_t* p) { return uint64_t(read_u32(p)) | uint64_t(read_u32(p + 4)) << 32; }

Error with_cause(std::string message, std::string cause) { return Error{std::move(message), {std::move(cause)}}; }

bool is_manifest_name(const std::string& name) {
    return name.size() >= MANIFEST_SUFFIX.size() && name.ends_with(MANIFEST_SUFFIX);
}

// Missing, negative, real or non-numeric values count as 0.
uint64_t manifest_uint(const nlohmann::json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end() || !it->is_number_unsigned()) return 0;
    return it->get<uint64_t>();
}

// Integers pass as well as reals. A missing block, a missing key or a non-number gives the
// fallback and does not fail the open.
double manifest_metres(const nlohmann::json& m, const char* key, double fallback) {
    auto q = m.find("height_quantization");
    if (q == m.end() || !q->is_object()) return fallback;
    auto it = q->find(key);
    if (it == q->end() || !it->is_number()) return fallback;
    return it->get<double>();
}

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

// A manifest is a few hundred bytes of JSON; anything over this is not one.
constexpr size_t MAX_MANIFEST_BYTES = 1u << 20;

// The size test comes first, so memcmp and the later read of the count at byte 12 stay inside the
// buffer.
bool index_header_ok(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= INDEX_HEADER && std::memcmp(bytes.data(), INDEX_MAGIC, 8) == 0;
}

// The header and the N records it announces, and nothing after them: the file's own record
// count is its cap, and a file shorter than that is refused from its size before reading.
Result<std::vector<uint8_t>> read_index(const std::string& path) {
    const std::string missing = fmt::format("нет индекса {}", path);
    auto head = files::read_file_head(path, INDEX_HEADER);
    if (!head) return std::unexpected(head.error().context(missing));
    if (!index_header_ok(*head)) return failf("битый заголовок индекса {}", path);
    const uint64_t count = read_u32(head->data() + 12);
    // 64-bit arithmetic: 16 + 40·N cannot wrap.
    const uint64_t wanted = INDEX_HEADER + INDEX_RECORD * count;
    // For 3 records this asks for 16 + 40·3 = 136 bytes. Anything the file holds after them is
    // ignored.
    auto index = files::read_file_head(path, static_cast<size_t>(wanted));
    if (!index) return std::unexpected(index.error().context(missing));
    // The file changed between the two reads: judge what was read the second time.
    if (!index_header_ok(*index) || read_u32(index->data() + 12) != count)
        return failf("битый заголовок индекса {}", path);
    if (index->size() < wanted) return failf("индекс обрезан: {} ({} записей не помещаются)", path, count);
    return index;
}

}  // namespace

std::string_view debug_name(LayerKind layer) {
    switch (layer) {
    case LayerKind::Color: return "Color";
    case LayerKind::Luma: return "Luma";
    case LayerKind::Height: return "Height";
    case LayerKind::Masks: return "Masks";
    case LayerKind::Micro: return "Micro";
    }
    return "?";
}

std::string_view file_name_part(LayerKind layer) {
    switch (layer) {
    case LayerKind::Color: return "color";
    case LayerKind::Luma: return "luma";
    case LayerKind::Height: return "height";
    case LayerKind::Masks: return "masks";
    case LayerKind::Micro: return "micro";
    }
    return "?";
}

// One page is 512·512 = 262144 texels, so Color takes 786432 bytes, Height 524288 and Masks
// 1048576. read_page requires exactly these lengths. An unknown layer gives 0.
uint32_t page_length(LayerKind layer) {
    constexpr uint32_t texels = PAGE_SIZE * PAGE_SIZE;
    switch (layer) {
    case LayerKind::Color: return texels * 3;
    case LayerKind::Luma: return texels;
    case LayerKind::Height: return texels * 2;
    case LayerKind::Masks: return texels * 4;
    case LayerKind::Micro: return texels;
    }
    return 0;
}

std::string to_string(const VeskTileKey& k) {
    return fmt::format("VeskTileKey {{ face: {}, layer: {}, lod: {}, x: {}, y: {} }}", k.face, k.layer, k.lod, k.x,
                       k.y);
}

// Face, layer and lod sit in separate bytes and cannot overlap. x and y are folded in by multiply
// and xor. Multiplication carries only upwards, so the shift by 29 brings high bits down before
// the last multiply. Every field that operator== compares goes in, so equal keys hash alike.
size_t VeskTileKeyHash::operator()(const VeskTileKey& k) const noexcept {
    uint64_t h = uint64_t(k.face) | uint64_t(k.layer) << 8 | uint64_t(k.lod) << 16;
    h = h * 0x9e3779b97f4a7c15ull ^ k.x;
    h = h * 0x9e3779b97f4a7c15ull ^ k.y;
    h ^= h >> 29;
    return static_cast<size_t>(h * 0xbf58476d1ce4e5b9ull);
}

void FileCloser::operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
}

// Frees only the contexts lying idle. A Lease keeps a reference to the pool, so each one must end
// before the pool does.
DecoderPool::~DecoderPool() {
    for (ZSTD_DCtx* c : idle_) ZSTD_freeDCtx(c);
}

std::optional<DecoderPool::Lease> DecoderPool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            ZSTD_DCtx* c = idle_.back();
            idle_.pop_back();
            // Lease can be neither copied nor moved, so it is built directly inside the optional.
            return std::optional<Lease>(std::in_place, *this, c);
        }
    }
    // Made outside the lock: another reader need not wait for the allocation.
    ZSTD_DCtx* c = ZSTD_createDCtx();
    if (!c) return std::nullopt;
    // idle_ can never hold more than made_ contexts, so with this capacity the push_back in
    // give_back cannot throw. That matters because give_back runs in Lease's destructor, where an
    // escaping exception would end the program.
    std::lock_guard lock(mutex_);
    made_++;
    idle_.reserve(made_);  // so that giving it back never allocates
    return std::optional<Lease>(std::in_place, *this, c);
}

size_t DecoderPool::made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

void DecoderPool::give_back(ZSTD_DCtx* context) {
    std::lock_guard lock(mutex_);
    idle_.push_back(context);
}

// A default id stands for "not set yet". The exchange succeeds only while that value is still
// stored, so when two threads race, one wins and the other changes nothing.
void VeskPack::set_main_thread(std::thread::id id) {
    std::thread::id none{};
    main_thread.compare_exchange_strong(none, id);
}

// Opens "<stem>_<layer>.pak" and checks its 16-byte header. The stream is left at byte 16, which
// does no harm because read_page seeks before each read.
Result<FileHandle> VeskPack::open_layer_file(const std::string& folder, const std::string& stem, uint8_t layer) {
    std::string name = fmt::format("{}_{}.pak", stem, file_name_part(static_cast<LayerKind>(layer)));
    std::string path = (fs::path(folder) / name).string();
    auto fd = files::open_regular_file(path);
    if (!fd) return std::unexpected(fd.error().context(fmt::format("нет файла слоя {}", path)));
    // From here the stream owns the descriptor and closes it on every later return. If fdopen
    // fails, ownership stays here, hence the explicit close below.
    FileHandle file(::fdopen(*fd, "rb"));
    if (!file) {
        // The message is taken before close, which may overwrite errno.
        std::string cause = errno_text();
        ::close(*fd);
        return std::unexpected(with_cause(fmt::format("нет файла слоя {}", path), cause));
    }
    uint8_t header[16];
    size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got < sizeof header) {
        std::string cause = std::ferror(file.get()) ? errno_text() : "unexpected end of file";
        return std::unexpected(with_cause(fmt::format("пустой pak {}", path), cause));
    }
    // Byte 12 holds the layer number, so a file renamed to another layer's name is refused. The
    // Height file must carry 2 there.
    if (std::memcmp(header, LAYER_MAGIC, 8) != 0 || header[12] != layer)
        return failf("битый заголовок пака {}", path);
    return file;
}

// Nothing is returned until every step has passed. An early return drops the half-built pack, and
// its destructor closes the layer files opened so far.
Result<VeskPackRef> VeskPack::open(const std::string& folder) {
    const fs::path dir(folder);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::unexpected(with_cause(fmt::format("папка пака не читается: {}", folder), ec.message()));
    std::string manifest_name;
    bool found = false;
    // When increment fails, the iterator becomes the end iterator. The loop then stops as if the
    // folder were exhausted, and only the ec check after it tells the two apart. If several
    // manifests exist, the first in directory order wins, and that order is unspecified.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_manifest_name(name)) {
            manifest_name = name;
            found = true;
            break;
        }
    }
    if (ec) return std::unexpected(with_cause(fmt::format("папка пака не читается: {}", folder), ec.message()));
    if (!found) return failf("в {} нет *.manifest.json — это не папка VeskPack", folder);

    auto pack = std::make_shared<VeskPack>();
    pack->folder = folder;
    // The manifest's name fixes all the others: "world.manifest.json" gives the stem "world", then
    // "world.index" and "world_color.pak".
    pack->stem = manifest_name.substr(0, manifest_name.size() - MANIFEST_SUFFIX.size());

    const fs::path manifest_path = dir / manifest_name;
    auto manifest_bytes = files::read_file(manifest_path, MAX_MANIFEST_BYTES);
    if (!manifest_bytes) return std::unexpected<Error>(manifest_bytes.error());
    auto manifest = files::parse_json(
        std::string_view(reinterpret_cast<const char*>(manifest_bytes->data()), manifest_bytes->size()));
    if (!manifest) return failf("битый JSON манифеста {}", manifest.error().message);
    pack->manifest = std::move(*manifest);
    // manifest_uint turns an absent or malformed field into 0, which is neither 1 nor PAGE_SIZE.
    // The two comparisons therefore refuse missing fields as well as wrong ones.
    uint64_t version = manifest_uint(pack->manifest, "pack_version");
    if (version != 1) return failf("версия пака {} ≠ поддерживаемой {} ({})", version, 1, manifest_path.string());
    uint64_t page_size = manifest_uint(pack->manifest, "page_size");
    if (page_size != PAGE_SIZE) return failf("page_size пака {} ≠ {} (несовместимая сборка)", page_size, PAGE_SIZE);

    const std::string index_path = (dir / fmt::format("{}.index", pack->stem)).string();
    auto index = read_index(index_path);
    if (!index) return std::unexpected(index.error());
    // Bounded by the file before reserving: read_index refuses a file too short for N records.
    const uint64_t count = read_u32(index->data() + 12);

    pack->pages.reserve(count);
    for (uint64_t i = 0; i < count; i++) {
        // Record layout by byte: 0 face, 1 layer, 2 lod, 3 codec, 4 x, 8 y, 12 offset (64-bit), 20
        // stored length, 24 decoded length, 28 crc32. Bytes 32 to 39 are not read.
        const uint8_t* rec = index->data() + INDEX_HEADER + INDEX_RECORD * i;
        PageEntry e;
        e.key = VeskTileKey{rec[0], rec[1], rec[2], read_u32(rec + 4), read_u32(rec + 8)};
        e.codec = rec[3];
        e.offset = read_u64(rec + 12);
        e.stored_len = read_u32(rec + 20);
        e.decoded_len = read_u32(rec + 24);
        e.crc32 = read_u32(rec + 28);
        // The layer number comes from the file and indexes a five-element array, so it is tested
        // first. A record with an unknown layer still enters the map, and read_page refuses it.
        if (e.key.layer < LAYER_COUNT) {
            uint8_t& top = pack->max_lod[e.key.layer];
            if (e.key.lod > top) top = e.key.lod;
        }
        // If a key occurs twice, the later record replaces the earlier one.
        pack->pages.insert_or_assign(e.key, e);
    }

    pack->min_m = static_cast<float>(manifest_metres(pack->manifest, "min_m", -11000.0));
    pack->max_m = static_cast<float>(manifest_metres(pack->manifest, "max_m", 22000.0));

    for (uint8_t layer = 0; layer < LAYER_COUNT; layer++) {
        // All five layers are required: one missing or damaged file fails the whole open.
        auto file = open_layer_file(folder, pack->stem, layer);
        if (!file) return std::unexpected(file.error());
        pack->layer_files[layer].file = std::move(*file);
    }
    return pack;
}

Result<std::vector<uint8_t>> VeskPack::read_page(const VeskTileKey& key) const {
    // Relaxed order is enough, because these atomics only feed a counter and no other data is
    // published through them. While no main thread is set, nothing is counted.
    if (count_main_thread_reads.load(std::memory_order_relaxed)) {
        std::thread::id main = main_thread.load(std::memory_order_relaxed);
        if (main != std::thread::id{} && main == std::this_thread::get_id())
            main_thread_reads.fetch_add(1, std::memory_order_relaxed);
    }
    auto found = pages.find(key);
    if (found == pages.end()) return failf("страницы {} нет в индексе", to_string(key));
    const PageEntry& e = found->second;

    // Sizes come from outside: check them before allocating anything.
    if (e.key.layer >= LAYER_COUNT) return failf("страница {}: неизвестный слой {}", to_string(key), e.key.layer);
    const uint32_t expected = page_length(static_cast<LayerKind>(e.key.layer));
    if (e.decoded_len != expected)
        return failf("страница {}: длина {} ≠ ожидаемой {}", to_string(key), e.decoded_len, expected);
    if (e.codec == static_cast<uint8_t>(PageCodec::Raw)) {
        if (e.stored_len != e.decoded_len)
            return failf("страница {}: длина {} ≠ ожидаемой {}", to_string(key), e.stored_len, e.decoded_len);
    } else if (e.codec == static_cast<uint8_t>(PageCodec::Zstd)) {
        // ZSTD_compressBound is the largest size zstd needs for that many input bytes, so a longer
        // stored length cannot be genuine. The test also bounds the allocation below.
        if (e.stored_len > ZSTD_compressBound(e.decoded_len))
            return failf("страница {}: сжатая длина {} больше возможной для {}", to_string(key), e.stored_len,
                         e.decoded_len);
    } else {
        return failf("неизвестный кодек {} страницы {}", e.codec, to_string(key));
    }

    std::vector<uint8_t> stored(e.stored_len);
    {
        LayerFile& lf = layer_files[e.key.layer];
        // A FILE has one position, so another reader between the seek and the read would make this
        // one return the wrong bytes. The lock is per layer: a Color read does not wait for a
        // Height read.
        std::lock_guard lock(lf.mutex);
        // off_t is signed, so a larger offset would turn negative in the cast.
        if (e.offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
            fseeko(lf.file.get(), static_cast<off_t>(e.offset), SEEK_SET) != 0)
            return std::unexpected(with_cause(fmt::format("чтение страницы {} @ {}", to_string(key), e.offset),
                                              errno_text()));
        size_t got = std::fread(stored.data(), 1, stored.size(), lf.file.get());
        if (got != stored.size()) {
            // The cause is worked out first, because clearerr wipes the flag that ferror tests.
            // Clearing it keeps one failed read from marking later ones on this shared stream.
            std::string cause = std::ferror(lf.file.get()) ? errno_text() : "unexpected end of file";
            std::clearerr(lf.file.get());
            return std::unexpected(
                with_cause(fmt::format("чтение страницы {} @ {}", to_string(key), e.offset), cause));
        }
    }

    std::vector<uint8_t> decoded;
    if (e.codec == static_cast<uint8_t>(PageCodec::Raw)) {
        decoded = std::move(stored);
    } else {
        auto decoder = decoders.take();
        if (!decoder)
            return std::unexpected(with_cause(fmt::format("zstd страницы {}", to_string(key)), "нет памяти для контекста"));
        // The buffer has exactly the expected length. A frame that decodes to more makes zstd
        // report an error instead of writing past the end. One that decodes to less is cut to n
        // and fails the length check below.
        decoded.resize(e.decoded_len);
        size_t n = ZSTD_decompressDCtx(decoder->get(), decoded.data(), decoded.size(), stored.data(), stored.size());
        if (ZSTD_isError(n))
            return std::unexpected(with_cause(fmt::format("zstd страницы {}", to_string(key)), ZSTD_getErrorName(n)));
        decoded.resize(n);
    }
    if (decoded.size() != e.decoded_len)
        return failf("страница {}: длина {} ≠ ожидаемой {}", to_string(key), decoded.size(), e.decoded_len);
    if (verify_crc.load(std::memory_order_relaxed)) {
        // The checksum covers the decoded bytes, not the stored ones, so it also catches a wrong
        // decoding result.
        uLong crc = ::crc32(0L, Z_NULL, 0);
        crc = ::crc32_z(crc, decoded.data(), decoded.size());
        if (static_cast<uint32_t>(crc) != e.crc32)
            return failf("страница {}: crc32 не сошёлся (битые данные пака)", to_string(key));
    }
    return decoded;
}

}  // namespace vesk
