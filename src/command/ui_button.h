/*
 * Gives every interface control a one-byte number and a printable name, and converts between
 * number, name and enum value. The enumerator's number is also its position in the name table, so
 * the enum, the table and the count have to change together. UiButton adds the index byte to a
 * kind, and carries_index alone decides whether that byte matters when a button is built, compared
 * or printed. Nothing here keeps state, and all of it except debug_text can run at compile time.
 */
#pragma once
// Interface control ids. A control is a kind (one byte, 0..136) and an index byte that only
// BrowseItem (entry in the import browser's list) and SaveLoadSlot (slot 0..9) use; the kind
// number 137 marks "no button" wherever a pressed or hit-tested control is stored as a byte.
// Header only: the simulation's command types print these ids without linking the interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The explicit numbers at every tenth entry pin the list but do not protect it. Inserting a kind
// before FirstPersonToggle would move FollowToggle from 9 to 10, the same value as
// FirstPersonToggle, and C++ accepts two enumerators with one value. After an insertion, the later
// anchors, the count and the name table all need to move along.
enum class UiButtonKind : uint8_t {
    MenuPlay = 0,
    MenuExit,
    MenuOpen,
    GameResume,
    GameQuit,
    FilesAllowYes,
    FilesAllowNo,
    GameQuitYes,
    GameQuitNo,
    FollowToggle,
    FirstPersonToggle = 10,
    FpFire,
    FpExit,
    HopperRcsUp,
    HopperRcsDown,
    HopperRollLeft,
    HopperRollRight,
    HopperHelp,
    HopperCamNose,
    HopperCamRight,
    HopperCamRear = 20,
    HopperCamLeft,
    HopperCamDown,
    HudToggle,
    BuildPanelToggle,
    StatusBubblesToggle,
    SaveExportAll,
    SaveImportBrowse,
    SaveImportUrl,
    BrowseItem,
    BrowseUp = 30,
    BrowseCancel,
    UrlConfirm,
    UrlPaste,
    BuildingBarsToggle,
    BuildMainBase,
    BuildReactor,
    BuildExtractor,
    BuildFabricator,
    BuildTessFactory,
    BuildWarehouse = 40,
    BuildLandingPad,
    BuildFuelPlant,
    BuildCompressor,
    BuildElectrolyzer,
    BuildSabatier,
    Demolish,
    OrderTessarin,
    OrderTessarinSub,
    WorkshopToggle,
    PadBoard = 50,
    PadFly,
    PadUnload,
    PadCockpit,
    HopperThrottle,
    HopperAutoTrim,
    HopperAutoLand,
    WorkshopWorkerAdd,
    WorkshopWorkerSub,
    SaveMenuOpen,
    LoadMenuOpen = 60,
    SaveLoadBack,
    SaveLoadSlot,
    SettingsPanInertiaDown,
    SettingsPanInertiaUp,
    SettingsTabControls,
    ExtractorWorkerAdd,
    ExtractorWorkerSub,
    DebugSpawn,
    ClearSelect,
    FactoryRallySet = 70,
    FactoryRallyClear,
    MenuSettings,
    MenuModes,
    ModesBack,
    ModeAiVsAi,
    ModeLlmVsAi,
    ModePlayerVsLlm,
    ModeLlmVsLlm,
    LlmBack,
    LlmPaste = 80,
    LlmFocusKey,
    LlmFocusUrl,
    LlmFocusSearch,
    LlmFree,
    LlmRetry,
    LlmPrev,
    LlmNext,
    LlmRow0,
    LlmRow1,
    LlmRow2 = 90,
    LlmRow3,
    LlmRow4,
    LlmRow5,
    LlmStart,
    SettingsBack,
    SettingsQualityLegacy,
    SettingsQualityPack,
    SettingsVsync,
    SettingsShadowsOff,
    SettingsShadowsBlobs = 100,
    SettingsShadowsFull,
    SettingsGrantAccess,
    SettingsPack0,
    SettingsPack1,
    SettingsPack2,
    SettingsPack3,
    SettingsPack4,
    SettingsTabGeneral,
    SettingsTabAudio,
    SettingsTabExperimental = 110,
    SettingsTiltBuildings,
    SettingsLongpressDown,
    SettingsLongpressUp,
    SettingsVolMusicDown,
    SettingsVolMusicUp,
    SettingsRenderScaleDown,
    SettingsRenderScaleUp,
    SettingsRenderScaleAuto,
    SettingsRenderScaleManual,
    SettingsVolWindDown = 120,
    SettingsVolWindUp,
    SettingsVolStepsDown,
    SettingsVolStepsUp,
    SettingsVolFxDown,
    SettingsVolFxUp,
    MenuNet,
    NetBack,
    NetServer0,
    NetHost,
    NetRefresh = 130,
    NetJoin0,
    NetJoin1,
    NetJoin2,
    NetJoin3,
    NetJoin4,
    ReconnectWait,
};

// One more than the number of the last kind, ReconnectWait (136). It is written by hand, so a new
// kind has to raise it, and UI_BUTTON_NONE with it, or the new number would be taken for "no
// button".
inline constexpr uint8_t UI_BUTTON_COUNT = 137;
// The byte stored for "no button" (the result of a hit test that found nothing).
inline constexpr uint8_t UI_BUTTON_NONE = 137;

// Entry i is the name of the kind numbered i; entry 62, for example, is SaveLoadSlot. Too many
// names fail to compile, but too few do not: the tail of the array would silently hold empty
// names, and two names in swapped places go unnoticed as well.
inline constexpr std::array<std::string_view, UI_BUTTON_COUNT> UI_BUTTON_NAMES = {
    "MenuPlay", "MenuExit", "MenuOpen", "GameResume", "GameQuit", "FilesAllowYes", "FilesAllowNo",
    "GameQuitYes", "GameQuitNo", "FollowToggle", "FirstPersonToggle", "FpFire", "FpExit",
    "HopperRcsUp", "HopperRcsDown", "HopperRollLeft", "HopperRollRight", "HopperHelp",
    "HopperCamNose", "HopperCamRight", "HopperCamRear", "HopperCamLeft", "HopperCamDown",
    "HudToggle", "BuildPanelToggle", "StatusBubblesToggle", "SaveExportAll", "SaveImportBrowse",
    "SaveImportUrl", "BrowseItem", "BrowseUp", "BrowseCancel", "UrlConfirm", "UrlPaste",
    "BuildingBarsToggle", "BuildMainBase", "BuildReactor", "BuildExtractor", "BuildFabricator",
    "BuildTessFactory", "BuildWarehouse", "BuildLandingPad", "BuildFuelPlant", "BuildCompressor",
    "BuildElectrolyzer", "BuildSabatier", "Demolish", "OrderTessarin", "OrderTessarinSub",
    "WorkshopToggle", "PadBoard", "PadFly", "PadUnload", "PadCockpit", "HopperThrottle",
    "HopperAutoTrim", "HopperAutoLand", "WorkshopWorkerAdd", "WorkshopWorkerSub", "SaveMenuOpen",
    "LoadMenuOpen", "SaveLoadBack", "SaveLoadSlot", "SettingsPanInertiaDown",
    "SettingsPanInertiaUp", "SettingsTabControls", "ExtractorWorkerAdd", "ExtractorWorkerSub",
    "DebugSpawn", "ClearSelect", "FactoryRallySet", "FactoryRallyClear", "MenuSettings",
    "MenuModes", "ModesBack", "ModeAiVsAi", "ModeLlmVsAi", "ModePlayerVsLlm", "ModeLlmVsLlm",
    "LlmBack", "LlmPaste", "LlmFocusKey", "LlmFocusUrl", "LlmFocusSearch", "LlmFree", "LlmRetry",
    "LlmPrev", "LlmNext", "LlmRow0", "LlmRow1", "LlmRow2", "LlmRow3", "LlmRow4", "LlmRow5",
    "LlmStart", "SettingsBack", "SettingsQualityLegacy", "SettingsQualityPack", "SettingsVsync",
    "SettingsShadowsOff", "SettingsShadowsBlobs", "SettingsShadowsFull", "SettingsGrantAccess",
    "SettingsPack0", "SettingsPack1", "SettingsPack2", "SettingsPack3", "SettingsPack4",
    "SettingsTabGeneral", "SettingsTabAudio", "SettingsTabExperimental", "SettingsTiltBuildings",
    "SettingsLongpressDown", "SettingsLongpressUp", "SettingsVolMusicDown", "SettingsVolMusicUp",
    "SettingsRenderScaleDown", "SettingsRenderScaleUp", "SettingsRenderScaleAuto",
    "SettingsRenderScaleManual", "SettingsVolWindDown", "SettingsVolWindUp", "SettingsVolStepsDown",
    "SettingsVolStepsUp", "SettingsVolFxDown", "SettingsVolFxUp", "MenuNet", "NetBack",
    "NetServer0", "NetHost", "NetRefresh", "NetJoin0", "NetJoin1", "NetJoin2", "NetJoin3",
    "NetJoin4", "ReconnectWait",
};

constexpr std::string_view debug_name(UiButtonKind k) {
    // A kind can hold a byte outside the list, since a cast to an enum with a fixed underlying
    // type accepts any value of that type. Such a kind, 137 for instance, gets "?" instead of a
    // read past the table.
    const auto i = static_cast<size_t>(k);
    return i < UI_BUTTON_NAMES.size() ? UI_BUTTON_NAMES[i] : std::string_view{"?"};
}

// The kind with this number, or none for 137 and above.
constexpr std::optional<UiButtonKind> ui_button_kind_from_number(uint8_t number) {
    // The test has to come before the cast, because the cast itself would turn 200 into a
    // UiButtonKind without complaint.
    if (number >= UI_BUTTON_COUNT) return std::nullopt;
    return static_cast<UiButtonKind>(number);
}

// The kind whose variant name is exactly `name`, or none.
constexpr std::optional<UiButtonKind> ui_button_kind_from_name(std::string_view name) {
    // The position of the match is the kind's number, so this depends on the table following the
    // enum's order. The comparison is case-sensitive: "MenuPlay" gives kind 0, "menuplay" gives
    // none.
    for (size_t i = 0; i < UI_BUTTON_NAMES.size(); ++i)
        if (UI_BUTTON_NAMES[i] == name) return static_cast<UiButtonKind>(i);
    return std::nullopt;
}

// The one place that says which kinds use their index. A kind added here at once keeps its index
// in the constructor, takes part in comparison by index and prints it in debug_text.
constexpr bool carries_index(UiButtonKind k) {
    return k == UiButtonKind::BrowseItem || k == UiButtonKind::SaveLoadSlot;
}

// A small value type, copied freely. The constructor sets the index to 0 for kinds that do not
// carry one, but both fields are public and can be changed afterwards, so comparison does not rely
// on that zero.
struct UiButton {
    // UiButton::MenuPlay and the like name the kinds directly.
    using enum UiButtonKind;

    // A default button is MenuPlay, a real control, and not "no button". Absence has to be
    // expressed outside this type, for example by an optional or by the UI_BUTTON_NONE byte.
    UiButtonKind kind = UiButtonKind::MenuPlay;
    uint8_t index = 0;  // meaningful only when carries_index(kind)

    constexpr UiButton() = default;
    // Implicit so that a plain kind can stand wherever a button is expected.
    constexpr UiButton(UiButtonKind k, uint8_t i = 0) : kind(k), index(carries_index(k) ? i : 0) {}

    // Any byte is accepted as the index; whether the list has such an entry is for the caller to
    // know.
    static constexpr UiButton browse_item(uint8_t i) { return {UiButtonKind::BrowseItem, i}; }
    // The slot is stored as given, without a range check: 12 would be kept as 12.
    static constexpr UiButton save_load_slot(uint8_t slot) { return {UiButtonKind::SaveLoadSlot, slot}; }

    // The index is lost here: SaveLoadSlot(3) and SaveLoadSlot(7) both give 62. Code that stores a
    // button as this byte has to keep the index separately if it needs it.
    constexpr uint8_t number() const { return static_cast<uint8_t>(kind); }

    // The index byte of the other kinds is ignored.
    friend constexpr bool operator==(const UiButton& a, const UiButton& b) {
        // The kinds are already known to be equal when the index is looked at, so asking about
        // a.kind covers both sides. SaveLoadSlot(3) differs from SaveLoadSlot(4), while two
        // MenuPlay buttons are equal whatever their index bytes hold.
        return a.kind == b.kind && (!carries_index(a.kind) || a.index == b.index);
    }
};

// The variant name, with the index in parentheses for BrowseItem and SaveLoadSlot: "SaveLoadSlot(3)".
inline std::string debug_text(const UiButton& b) {
    std::string out{debug_name(b.kind)};
    if (carries_index(b.kind)) {
        out += '(';
        // std::to_string promotes the byte to int and so prints digits. Appending the index
        // directly would add the character with that code.
        out += std::to_string(b.index);
        out += ')';
    }
    return out;
}

}  // namespace vesk
