// Corvane's start-up in the harness: the real game on its description, with
// the interface fonts in its bundle, files put into the save area before the
// start, and the game's globals and INI files read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"

namespace StartTest {

// A game global (its cell in the global instance).
inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }

// The text of a value: a string as it is, a number as %g, "<kind N>" else.
inline std::string Text(const RValue& v)
{
    switch (RValue_Kind(v)) {
    case VALUE_STRING: return v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "";
    case VALUE_REAL: {
        char text[64];
        snprintf(text, sizeof text, "%g", v.val);
        return text;
    }
    default: return "<kind " + std::to_string(RValue_Kind(v)) + ">";
    }
}

// Elements [0, count) of row `row` of a global array, joined by ','.
inline std::string Row(const LinkNameRecord& var, int row, int count)
{
    std::string out;
    for (int c = 0; c < count; ++c) out += (c ? "," : "") + Text(Global(var).Read(row, c));
    return out;
}

// The length of row `row` of a global array (0 when it is no array or has
// no such row).
inline int RowLength(const LinkNameRecord& var, int row = 0)
{
    const RValue& v = *Global(var).Get();
    if (RValue_Kind(v) != VALUE_ARRAY || !v.pRefArray || row >= v.pRefArray->m_rowCount) return 0;
    return v.pRefArray->m_rows[row].length;
}

// An INI document read back: section -> key -> value (the quotes the INI
// writer puts around values removed).
using Ini = std::map<std::string, std::map<std::string, std::string>>;

inline Ini ParseIni(const std::string& text)
{
    Ini ini;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            ini[section];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        ini[section][line.substr(0, eq)] = value;
    }
    return ini;
}

inline size_t KeyCount(const Ini& ini)
{
    size_t n = 0;
    for (const auto& [section, keys] : ini) n += keys.size();
    return n;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// os_type reads as the console platform's 15 while this lives (set after
// the harness has started: each game builds its registry afresh).
class ConsoleOsType {
public:
    ConsoleOsType()
    {
        m_entry = const_cast<BuiltinVariableEntry*>(Variable_BuiltIn_Get(Variable_BuiltIn_Find("os_type")));
        if (!m_entry) return;
        m_getter = m_entry->getter;
        m_entry->getter = [](CInstance*, int32_t, RValue* out) {
            RValue_SetReal(out, 15);
            return true;
        };
    }
    ~ConsoleOsType()
    {
        if (m_entry) m_entry->getter = m_getter;
    }
    ConsoleOsType(const ConsoleOsType&) = delete;
    ConsoleOsType& operator=(const ConsoleOsType&) = delete;

private:
    BuiltinVariableEntry* m_entry = nullptr;
    BuiltinVariableGetter m_getter = nullptr;
};

// The harness on the real game.  Files to find in the save area are written
// before Start; `fonts` puts the two interface fonts into the bundle, without
// which the game waits in its first room.
class CorvaneStart {
public:
    explicit CorvaneStart(bool fonts = true)
    {
        RunTest::UseLinkedGame(h);
        if (fonts)
            for (const char* name : {"oswald-regular.ttf", "pt_sans-web-regular.ttf"})
                std::filesystem::copy_file(std::string(GAME_ASSETS_DIR) + "/" + name, h.BundleDir() + "/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
    }
    void Save(const std::string& name, const std::string& text) { WriteFile(h.SaveDir() + "/" + name, text); }
    std::string Saved(const std::string& name) const { return ReadFile(h.SaveDir() + "/" + name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(h.SaveDir() + "/" + name); }

    RunTest::RunHarness h;
};

}  // namespace StartTest
