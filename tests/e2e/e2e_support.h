#pragma once
// Running the built game as a user does: the Corvane executable on its own
// assets/game.ios, with SDL's offscreen video, dummy audio, a fresh save area
// (XDG_DATA_HOME) and input played back from a file that mkplayback writes
// from a readable script.  Every run keeps what it left in a folder of its
// own under the build tree (e2e-output/<name>/): its standard output and
// error, the save area, the memory log whose records name the rooms entered,
// and the game's own screenshots.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/XServer.h"
#include "tools/playback/InputScript.h"

extern char** environ;

namespace E2E {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A process started with the given arguments and environment changes
// (an empty value removes the variable), its output in files.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& out, const fs::path& err)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (!env.count(name)) environment.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (!value.empty()) environment.push_back(name + "=" + value);
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A process group of its own: stopping it stops what it started.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { Stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_pid > 0; }
    // The exit status once the process has ended, else nothing (no wait).
    std::optional<int> Poll()
    {
        if (m_pid <= 0) return m_status;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return std::nullopt;
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }
    // Waits up to `seconds` for the process to end by itself; its exit status,
    // or nothing when it did not end (it is then stopped).
    std::optional<int> Wait(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (std::optional<int> status = Poll()) return status;
            if (m_pid <= 0 || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
        return std::nullopt;
    }
    // Ends the process and everything it started (its process group).
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(-m_pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// One run of the game and what it left.
struct GameRun {
    std::optional<int> status;  // none: it did not end by itself in time, or was stopped
    double seconds = 0;
    std::string out, err;
};

// The folder of one test's runs, emptied first: under the build tree, or
// under E2E_OUTPUT when it is set (for runs of the same test side by side).
inline fs::path OutputFolder(const std::string& name)
{
    const char* other = getenv("E2E_OUTPUT");
    const fs::path folder = fs::path(other && *other ? other : E2E_OUTPUT_DIR) / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

// The environment of a run as a user's: the offscreen video driver, no sound
// device, the save area and the memory log inside `folder`.
inline std::map<std::string, std::string> UserEnvironment(const fs::path& folder)
{
    return {{"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"XDG_DATA_HOME", (folder / "data").string()},
            {"CORVANE_MEMORY_LOG", (folder / "memory.log").string()},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""}};
}

// The playback file made from a script of tests/e2e/scripts (false with the
// tool's message as a test failure).
inline bool MakePlayback(const std::string& script, const fs::path& file)
{
    const fs::path err = file.string() + ".log";
    Process tool({MKPLAYBACK_PATH, std::string(E2E_SCRIPTS_DIR) + "/" + script, "-o", file.string()}, {}, err, err);
    const std::optional<int> status = tool.Wait(60);
    if (status == 0) return true;
    ADD_FAILURE() << "mkplayback " << script << ": " << ReadText(err);
    return false;
}

// The executable the tests run: the one this build made, or another build's
// (E2E_CORVANE, e.g. a Release build's bin/Corvane, which must have its own
// assets/game.ios beside it).
inline std::string CorvanePath()
{
    const char* other = getenv("E2E_CORVANE");
    return other && *other ? other : CORVANE_PATH;
}

// The script errors a run's console shows: each line with "ERROR in" (a
// script's "ERROR in", "FATAL ERROR in", "COMPILATION ERROR in") with the
// rest of its report, up to the rule of #s that closes it or eight lines.
inline std::string ScriptErrors(const std::string& text)
{
    std::string found;
    std::set<std::string> reports;  // the console shows a report twice (the error box's and the log's)
    std::istringstream in(text);
    std::string line;
    const auto next = [&] {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    while (next()) {
        if (line.find("ERROR in") == std::string::npos) continue;
        std::string report = line + '\n';
        for (int n = 0; n < 8 && next() && line.compare(0, 8, "########") != 0; ++n)
            if (!line.empty()) report += "    " + line + '\n';
        if (reports.insert(report).second) found += report;
    }
    return found;
}

// What a copy of the game said last: the end of its standard error and
// output.
inline std::string LastOutput(const fs::path& out, const fs::path& err)
{
    return "--- its standard error, last lines:\n" + XTest::LastLines(ReadText(err), 12) +
           "\n--- its standard output, last lines:\n" + XTest::LastLines(ReadText(out), 12);
}

// Whether X display `display` can be reached from here (by
// e2e_display_check, as a game started here would reach it); else false
// and the check's words.
inline bool DisplayReachable(const std::string& display, std::string* words)
{
    const fs::path out = fs::temp_directory_path() / ("display-check-" + std::to_string(getpid()) + ".txt");
    Process check({DISPLAY_CHECK_PATH, display}, {}, out, out);
    const std::optional<int> status = check.Wait(60);
    *words = ReadText(out);
    std::error_code ignored;
    fs::remove(out, ignored);
    if (!status) *words = "e2e_display_check " + display + " did not end within 60 s";
    return status == 0;
}

// A script error stops a game at its error box, which it shows before it
// writes the error on its console: a box up on a copy's display ends that
// copy (a quit signal closes the box as an orderly end, the report then
// written), so that its console says what the box said.  The time a copy
// is given for that.
constexpr double kBoxEndSeconds = 10;

// Runs Corvane with the arguments in `folder` (its working folder).  On an
// X display (SDL_VIDEODRIVER x11 and a DISPLAY) the display is checked
// first, and the game is not started when it cannot be reached.  A script
// error on the game's console, or an error box on its display, fails the
// test at once, quoting the game's report.
inline GameRun RunCorvane(const fs::path& folder, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, double seconds, const std::string& tag = "run")
{
    GameRun run;
    const auto driver = env.find("SDL_VIDEODRIVER"), display = env.find("DISPLAY");
    const bool x = driver != env.end() && driver->second == "x11" && display != env.end() && !display->second.empty();
    std::string words;
    if (x && !DisplayReachable(display->second, &words)) {
        ADD_FAILURE() << "the game's display, checked before it starts: " << words;
        return run;
    }
    std::optional<XTest::Client> screen;
    if (x) screen.emplace(display->second);
    std::vector<std::string> argv = {CorvanePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path out = folder / (tag + ".out.txt"), err = folder / (tag + ".err.txt");
    const auto start = std::chrono::steady_clock::now();
    Process game(argv, env, out, err);
    bool box = false;
    if (game.Started()) {
        const auto until = start + std::chrono::duration<double>(seconds);
        uintmax_t seen = 0;
        for (int poll = 0;; ++poll) {
            if ((run.status = game.Poll())) break;
            std::error_code missing;
            uintmax_t size = fs::file_size(out, missing);
            size = missing ? 0 : size;
            const uintmax_t errSize = fs::file_size(err, missing);
            size += missing ? 0 : errSize;
            if (size != seen) {
                seen = size;
                if (!ScriptErrors(ReadText(out) + ReadText(err)).empty()) {
                    // The rest of the report.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    break;
                }
            }
            if (screen && poll % 5 == 0 && screen->BoxShown()) {
                box = true;
                kill(game.Pid(), SIGTERM);
                game.Wait(kBoxEndSeconds);
                break;
            }
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        game.Stop();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.out = ReadText(out);
    run.err = ReadText(err);
    const std::string errors = ScriptErrors(run.out + run.err);
    if (!errors.empty())
        ADD_FAILURE() << "a script error on the game's console (" << tag << ", after " << run.seconds << " s):\n"
                      << errors;
    else if (box)
        ADD_FAILURE() << "an error box came up on the game's display (" << tag << ", after " << run.seconds
                      << " s)\n"
                      << LastOutput(out, err);
    return run;
}

// The rooms the game changed to, in order, from the memory log's records
// ("SwitchRoom to <name>").
inline std::vector<std::string> RoomsEntered(const fs::path& memoryLog)
{
    std::vector<std::string> rooms;
    const std::string bytes = ReadText(memoryLog);
    const std::string prefix = "SwitchRoom to ";
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
        const uint32_t n = b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24;
        if (bytes.compare(at, 4, "EVNT") != 0 || at + 8 + n > bytes.size()) {
            ADD_FAILURE() << "a damaged memory log record at " << at;
            break;
        }
        const std::string text = bytes.substr(at + 8, n);
        if (text.compare(0, prefix.size(), prefix) == 0) rooms.push_back(text.substr(prefix.size()));
        at += 8 + n;
    }
    return rooms;
}

// --- A network namespace with only the loopback interface ----------------

// Whether tools/loopback-netns can make a network namespace here (as root
// `unshare --net`, for anyone else `unshare -rn`) with its loopback
// interface up and the broadcast route on it; else why not.
inline bool LoopbackNamespaceAvailable(std::string* why)
{
    const fs::path out = fs::temp_directory_path() / ("loopback-netns-check-" + std::to_string(getpid()) + ".txt");
    Process check({"/bin/sh", LOOPBACK_NETNS_PATH, "--check"}, {}, out, out);
    const std::optional<int> status = check.Wait(60);
    std::string text = ReadText(out);
    std::error_code ignored;
    fs::remove(out, ignored);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (status == 0) return true;
    *why = text.empty() ? "tools/loopback-netns --check failed" : text;
    return false;
}

// The arguments that run a shell script (sh -c) in a network namespace of
// its own with only the loopback interface, up, and the broadcast route on
// it.  When the namespace cannot be set up, nothing of the script runs and
// the process ends with kNamespaceFailed, the reason on its standard error.
constexpr int kNamespaceFailed = 125;
inline std::vector<std::string> InLoopbackNamespace(const std::string& script)
{
    return {"/bin/sh", LOOPBACK_NETNS_PATH, "/bin/sh", "-c", script};
}

// One copy of a LAN game: its folder (its save area in data/, its input,
// output and logs), the X screen it shows on and the mark of that screen's
// server (XTest::Xvfb::token()).
struct LanCopy {
    fs::path folder;
    std::string display, token;
};

// Makes the copy's folder and its input from an input script.
inline bool PrepareLanCopy(const LanCopy& c, const std::string& script)
{
    fs::create_directories(c.folder / "data");
    return MakePlayback(script, c.folder / "input.playback");
}

// The script for InLoopbackNamespace that runs both copies, each from its
// folder on its screen with its input played back at `speed` times the
// game's rate, writing its memory log and its frame log (blocks of `block`
// pixels, pictures of the rooms entered by the room changes `rooms`), its
// process id (pid.txt) and, when it ends, its status (exit.txt).  Before
// each copy starts, its display is checked from inside the namespace, where
// only the X server's file socket serves, to be the test's server
// (display.txt); when it is not, the script ends with kDisplayUnreachable.
// The joining copy starts a second first, so that it is listening when the
// host first announces itself and the host need not wait for it in its
// lobby.
constexpr int kDisplayUnreachable = 3;
inline std::string LanPairScript(const LanCopy& host, const LanCopy& joined, int block, const std::string& rooms,
                                 double speed)
{
    auto command = [&](const LanCopy& c) {
        const fs::path f = c.folder;
        return std::string("'") + DISPLAY_CHECK_PATH + "' " + c.display + " '" + c.token + "' > '" +
               (f / "display.txt").string() + "' 2>&1 || exit " + std::to_string(kDisplayUnreachable) + "\n(cd '" +
               f.string() +
               "' || exit; env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy DISPLAY=" + c.display + " XDG_DATA_HOME='" +
               (f / "data").string() + "' CORVANE_MEMORY_LOG='" + (f / "memory.log").string() +
               "' CORVANE_FRAME_LOG='" + (f / "frames.log").string() + "' CORVANE_FRAME_LOG_BLOCK=" +
               std::to_string(block) + " CORVANE_FRAME_LOG_ROOMS=" + rooms + " '" + CorvanePath() +
               "' -playback input.playback -playbackspeed " + std::to_string(speed) +
               " > out.txt 2> err.txt & echo $! > '" + (f / "pid.txt").string() + "'; wait $!; echo $? > '" +
               (f / "exit.txt").string() + "') &";
    };
    return command(joined) + "\nsleep 1\n" + command(host) + "\nwait\n";
}

// Two copies of a LAN game run by LanPairScript in a namespace of their
// own, and what stops the test that waits on them.
class LanPair {
public:
    LanPair(const fs::path& folder, const LanCopy& host, const LanCopy& joined, int block, const std::string& rooms,
            double speed)
        : m_folder(folder),
          m_host(host),
          m_joined(joined),
          m_start(std::chrono::steady_clock::now()),
          m_run(InLoopbackNamespace(LanPairScript(host, joined, block, rooms, speed)), {},
                folder / "namespace.out.txt", folder / "namespace.err.txt")
    {
    }
    bool Started() const { return m_run.Started(); }
    void Stop() { m_run.Stop(); }

    // Why the test cannot wait on the copies any longer, or empty while
    // both play on: a copy's console shows a script error (the report; a
    // copy that shows an error box is ended first, kBoxEndSeconds at most,
    // to write it); a copy ended (its status and last output: while the
    // test waits, the copies play); a copy's display, checked from inside
    // the namespace, is not the test's server (the check's words); the
    // namespace could not be set up or ended.
    std::string Trouble()
    {
        for (auto& [c, screen] : {std::pair{&m_host, &m_hostScreen}, {&m_joined, &m_joinedScreen}}) {
            if (!screen->has_value()) screen->emplace(c->display);
            const pid_t pid = std::atoi(ReadText(c->folder / "pid.txt").c_str());
            if (pid <= 0 || fs::exists(c->folder / "exit.txt") || !(*screen)->BoxShown()) continue;
            kill(pid, SIGTERM);
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBoxEndSeconds);
            while (!fs::exists(c->folder / "exit.txt") && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string errors = ScriptErrors(ReadText(c->folder / "out.txt") + ReadText(c->folder / "err.txt"));
            return std::string("an error box came up on the ") + (c == &m_host ? "host" : "joined copy") +
                   "'s display" + (errors.empty() ? "" : "; its console:\n" + errors) + "\n" +
                   LastOutput(c->folder / "out.txt", c->folder / "err.txt");
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::ostringstream why;
        for (const auto& [c, name] : {std::pair{&m_host, "host"}, {&m_joined, "joined copy"}}) {
            const std::string errors = ScriptErrors(ReadText(c->folder / "out.txt") + ReadText(c->folder / "err.txt"));
            if (!errors.empty()) why << "the " << name << "'s console shows a script error:\n" << errors;
        }
        for (const auto& [c, name] : {std::pair{&m_host, "host"}, {&m_joined, "joined copy"}}) {
            if (!fs::exists(c->folder / "exit.txt")) continue;
            std::string status = ReadText(c->folder / "exit.txt");
            while (!status.empty() && status.back() == '\n') status.pop_back();
            why << "the " << name << " ended (status " << status << ") " << seconds
                << " s after the copies were started, while the test waited on it\n"
                << LastOutput(c->folder / "out.txt", c->folder / "err.txt") << '\n';
        }
        if (!why.str().empty()) return why.str();
        const std::optional<int> status = m_run.Poll();
        if (!status) return "";
        if (*status == kNamespaceFailed)
            return "the namespace could not be set up: " + ReadText(m_folder / "namespace.err.txt");
        if (*status == kDisplayUnreachable) {
            why << "a copy's display, checked from inside the copies' namespace before the copy starts, is not "
                   "the test's X server:";
            for (const auto& [c, name] : {std::pair{&m_host, "host"}, {&m_joined, "joined copy"}}) {
                std::string words = ReadText(c->folder / "display.txt");
                while (!words.empty() && words.back() == '\n') words.pop_back();
                if (!words.empty()) why << "\n  the " << name << "'s " << words;
            }
            return why.str();
        }
        why << "the copies' namespace ended (status " << *status << ") after " << seconds
            << " s: " << ReadText(m_folder / "namespace.err.txt");
        return why.str();
    }

private:
    fs::path m_folder;
    LanCopy m_host, m_joined;
    std::chrono::steady_clock::time_point m_start;
    Process m_run;
    std::optional<XTest::Client> m_hostScreen, m_joinedScreen;  // the test's look at the copies' displays
};

// --- What the game drew, frame by frame (CORVANE_FRAME_LOG) ----------------

// One frame the window showed: the step it showed, when (microseconds on
// the machine's monotonic clock, comparable between processes), the room
// changes made before it and the room, and the picture as block means.
struct Frame {
    int64_t step = 0;
    int64_t time = 0;
    int roomChanges = 0;
    std::string room;
    int columns = 0, rows = 0;
    std::vector<int> means;
};

// The frames of a frame log, in the order shown (a last line cut short by a
// stopped process is left out).
inline std::vector<Frame> ReadFrameLog(const fs::path& file)
{
    std::vector<Frame> frames;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Frame f;
        if (!(fields >> f.step >> f.time >> f.roomChanges >> f.room >> f.columns >> f.rows)) continue;
        if (f.columns < 0 || f.rows < 0 || f.columns > 4096 || f.rows > 4096) continue;
        f.means.resize(size_t(f.columns) * size_t(f.rows));
        bool whole = true;
        for (int& m : f.means) whole = whole && bool(fields >> m);
        if (whole) frames.push_back(std::move(f));
    }
    return frames;
}

// The frames (steps, from 0) of a script of tests/e2e/scripts on which a key
// is pressed.
inline std::vector<int64_t> ScriptFramesPressing(const std::string& script, const std::string& key)
{
    struct Sink : InputScript::FrameSink {
        int code = 0;
        int64_t frame = 0;
        std::vector<int64_t> found;
        bool Put(const InputScript::Frame& f) override
        {
            if (f.pressed[code]) found.push_back(frame);
            ++frame;
            return true;
        }
    } sink;
    sink.code = InputScript::KeyCode(key);
    if (sink.code < 0) {
        ADD_FAILURE() << "no key " << key;
        return {};
    }
    const InputScript::Result result =
        InputScript::Compile(ReadText(std::string(E2E_SCRIPTS_DIR) + "/" + script), script, sink);
    if (!result.ok) ADD_FAILURE() << result.error;
    return sink.found;
}

// The game's time of day at the first frame of a playback run, as the run
// printed it ("Playback start time: T ..."), or -1.
inline int64_t PlaybackStartTime(const std::string& output)
{
    const std::string prefix = "Playback start time: ";
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return -1;
    return std::atoll(output.c_str() + at + prefix.size());
}

// The keys of one section of an INI file the game wrote (values without
// their quotes).
inline std::map<std::string, std::string> IniSection(const fs::path& file, const std::string& section)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadText(file));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inside || eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        keys[line.substr(0, eq)] = value;
    }
    return keys;
}

// The lines of a run's output that report an error of the game or the
// runner (a script error's among them).
inline std::vector<std::string> ErrorLines(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        for (const char* marker : {"ERROR!!!", "ERROR in", "FATAL", "Error on load", "X error", "damaged",
                                   "Unable to find", "Failed to load", "AddressSanitizer", "runtime error"})
            if (line.find(marker) != std::string::npos) {
                found.push_back(line);
                break;
            }
    return found;
}

// The screenshots the game's own key saved, oldest first (their names are
// the local time, year_month_day_hour_minute_second.png, and a number after
// it for the second and later ones within a second: ..._second_2.png).
inline std::vector<fs::path> Screenshots(const fs::path& saveArea)
{
    std::vector<std::pair<std::vector<int>, fs::path>> shots;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(saveArea / "Screenshots", ignored)) {
        if (entry.path().extension() != ".png") continue;
        std::vector<int> when;
        std::istringstream parts(entry.path().stem().string());
        std::string part;
        while (std::getline(parts, part, '_')) when.push_back(std::atoi(part.c_str()));
        shots.emplace_back(when, entry.path());
    }
    std::sort(shots.begin(), shots.end());
    std::vector<fs::path> out;
    for (const auto& s : shots) out.push_back(s.second);
    return out;
}

}  // namespace E2E
