#include <gtest/gtest.h>

#include <fstream>

#include "core/env.h"
#include "map_pack/pack_candidates.h"
#include "map_pack/pack_writer.h"

using namespace vesk;

TEST(PackCandidates, KeepsPackFoldersOnceInOrder) {
    testpack::TempDir a, b, empty;
    testpack::write_pack(a.path(), testpack::Pack{});
    testpack::write_pack(b.path(), testpack::Pack{});
    {
        env::Override unset("VESK_PACK_PATH", std::nullopt);
        EXPECT_TRUE(settings::pack_candidates(empty.str()).empty());
        EXPECT_TRUE(settings::pack_candidates(std::nullopt).empty());
        EXPECT_EQ(settings::pack_candidates(a.str()), std::vector<std::string>{a.str()});
    }
    {
        env::Override same("VESK_PACK_PATH", a.str());
        EXPECT_EQ(settings::pack_candidates(a.str()), std::vector<std::string>{a.str()});
    }
    {
        env::Override other("VESK_PACK_PATH", b.str());
        EXPECT_EQ(settings::pack_candidates(a.str()), (std::vector<std::string>{a.str(), b.str()}));
        EXPECT_EQ(settings::pack_candidates(empty.str()), std::vector<std::string>{b.str()});
    }
}

TEST(PackCandidates, ManifestNameNeedsItsFullSuffix) {
    testpack::TempDir dir;
    std::ofstream(dir.path() / "manifest.json") << "{}";
    EXPECT_FALSE(settings::looks_like_pack(dir.str()));
    std::ofstream(dir.path() / ".manifest.json") << "{}";
    EXPECT_TRUE(settings::looks_like_pack(dir.str()));
}
