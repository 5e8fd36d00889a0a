// In-memory model of a game data file ("game.ios").
//
// Every record of every chunk the writer knows is a plain struct here; a
// default-constructed record holds the values the runner itself uses as
// defaults, so a test only sets what it is about.  Texts are optional: an
// unset text is written as offset 0 ("none"), an empty text as a real, empty
// string.  Indexes (code entries, objects, rooms, sprites ...) are plain
// numbers: the writer never checks that they name something, so that tests
// can write bad ones on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gdw {

using Bytes = std::vector<std::uint8_t>;
using Text = std::optional<std::string>;

// ---------------------------------------------------------------- header ---

// The header chunk (tag "GEN8", "GEN7" or "GENL"; all three share one
// layout).  `version` is the header version byte: it decides which fields
// exist and where the room order sits, and it is also the format version that
// selects the object and room record layouts and the code table layouts.
struct Header {
    std::string tag = "GEN8";
    std::uint8_t flags = 1;  // bit 0 clear = debug mode
    std::uint8_t version = 14;
    std::uint16_t word2 = 0;  // bytes 2..3, not read
    std::uint32_t word4 = 0;  // not read
    Text configName = std::string("Default");
    std::uint32_t lastInstanceId = 100000;
    std::uint32_t lastTileId = 10000000;
    std::uint32_t gameId = 0;
    std::array<std::uint32_t, 4> idWords{};  // +24..+35 (the last is the room order count up to version 7)
    Text projectName = std::string("Game");
    std::uint32_t layerMode = 0;  // greater than 1 selects layer mode
    std::array<std::uint32_t, 3> word48{};  // +48..+59, not read
    std::uint32_t windowWidth = 800;    // version >= 8
    std::uint32_t windowHeight = 480;   // version >= 8
    std::uint32_t optionFlags = 2;      // version >= 8
    std::uint32_t word72 = 0;
    std::array<std::uint8_t, 16> bytes76{};
    std::uint64_t value92 = 0;
    Text displayName;                   // version >= 10
    std::uint64_t value104 = 0;         // version >= 11
    std::uint64_t value112 = 0;         // version >= 12
    std::uint32_t steamAppId = 0;       // version >= 13
    std::uint32_t debuggerPort = 6502;  // version >= 14
    // Room indices in game order; unset = every room slot that holds a room,
    // in index order.
    std::optional<std::vector<std::int32_t>> roomOrder;
    // Version >= 14 in layer mode only: ten words, then the game speed.
    std::array<std::uint32_t, 10> timingWords{};
    float gameSpeed = 60.0f;
};

// --------------------------------------------------------------- options ---

struct Constant {
    Text name;
    Text value;
};

// The OPTN chunk.  The named settings are the ones the runner acts on; they
// go to their place in whichever layout is chosen.  Every other word of the
// layouts is zero unless given in `rawWords` (payload offset -> word), which
// is applied last and so can also override a named setting.
struct Options {
    bool newLayout = true;
    std::int32_t newLayoutMarker = INT32_MIN;  // first word of the new layout (negative)
    std::uint32_t newLayoutVersion = 2;
    bool fullScreen = false;
    bool newAudioEngine = false;
    bool showCursor = true;
    bool changeDisplay = false;
    bool errorsAbort = false;
    bool unsetVariableError = false;
    bool rtreeCollisions = false;  // new layout only (bit 26)
    std::uint32_t windowColour = 0xFFFFFF;
    std::uint32_t extraBits = 0;  // new layout: further option bits OR-ed in
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rawWords;
    std::vector<Constant> constants;
};

// ---------------------------------------------------------------- language ---

struct Language {
    Text code;
    Text region;
    std::vector<Text> texts;  // one per key; missing ones are written as none
};

struct LanguageTable {
    std::uint32_t word0 = 0;  // not read
    std::vector<Text> keys;
    std::vector<Language> languages;
};

// ------------------------------------------------------------------- code ---

// A code entry.  Compiled games carry a name and no bytecode.  The record
// layout follows the header version (old up to 14, new above).
struct CodeEntry {
    Text name;
    Bytes bytecode;
    std::uint16_t locals = 0;      // new layout
    std::uint16_t arguments = 0;   // new layout
    // New layout: this entry's bytecode lies inside the bytecode of entry
    // `sharesWith`, `sharedOffset` bytes in; the record's +16 word is then
    // `sharedOffset` (or `extraWord` when that is given) and no bytecode of
    // its own is written.
    std::int32_t sharesWith = -1;
    std::uint32_t sharedOffset = 0;
    std::optional<std::uint32_t> extraWord;  // the +16 word
};

// A reference inside the bytecode of a code entry: the byte offset of the
// instruction word from the start of that entry's bytecode.
struct CodeRef {
    std::int32_t entry = 0;
    std::uint32_t offset = 0;
};

// Scopes of the variable records of the new layout.
enum : std::int32_t { kScopeInstance = -1, kScopeGlobal = -5, kScopeBuiltin = -6 };

// A variable (VARI) or function (FUNC) record.  With `refs` the writer
// writes the occurrence count and the first occurrence itself and chains the
// references: each reference's operand word (the word after its instruction)
// receives the distance in bytes to the next reference's instruction (low 28
// bits for new-layout variables, low 29 bits for old-layout variables with
// the bits above kept, the whole word for functions).  Without refs the raw
// `occurrences` and `firstOccurrence` are written.
struct VariableRecord {
    Text name;
    std::int32_t scope = kScopeInstance;  // new layout only
    std::int32_t index = 0;               // new layout only
    std::vector<CodeRef> refs;
    std::uint32_t occurrences = 0;
    std::uint32_t firstOccurrence = 0;
};

struct FunctionRecord {
    Text name;
    std::vector<CodeRef> refs;
    std::uint32_t occurrences = 0;
    std::uint32_t firstOccurrence = 0;
};

struct LocalName {
    std::int32_t slot = 0;
    Text name;
};

// The local variable names of one code entry (new layout, after FUNC).
struct LocalsList {
    Text codeName;
    std::vector<LocalName> locals;
};

// ---------------------------------------------------------------- scripts ---

struct Script {
    Text name;
    std::int32_t code = -1;  // code entry index
};

// ------------------------------------------------------------------ events ---

// An action record: eight words not read by the runner, then the code
// entry index at +32.
struct Action {
    std::int32_t code = -1;
    std::array<std::uint32_t, 8> words{};
};

// An event entry: {subtype, action count, action offsets}.  The runner reads
// the first action only.
struct Event {
    std::uint32_t subtype = 0;
    std::vector<Action> actions;
    Event() = default;
    Event(std::uint32_t sub, std::int32_t code) : subtype(sub), actions{Action{code, {}}} {}
};

// ----------------------------------------------------------------- objects ---

struct PhysicsPoint {
    float x = 0;
    float y = 0;
};

// The physics block of an object record (format version 6 and up; friction,
// awake and kinematic from version 9).
struct ObjectPhysics {
    bool uses = false;
    bool sensor = false;
    std::int32_t shape = 1;
    float density = 0.5f;
    float restitution = 0.1f;
    std::int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<PhysicsPoint> points;
};

enum EventType : std::uint32_t {
    kEvCreate = 0, kEvDestroy = 1, kEvAlarm = 2, kEvStep = 3, kEvCollision = 4, kEvKeyboard = 5,
    kEvMouse = 6, kEvOther = 7, kEvDraw = 8, kEvKeyPress = 9, kEvKeyRelease = 10, kEvTrigger = 11,
};

struct Object {
    Text name;
    std::int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    std::int32_t depth = 0;
    bool persistent = false;
    std::int32_t parent = -1;
    std::int32_t mask = -1;
    ObjectPhysics physics;
    // Event lists by event type; the record's event-type count is the size
    // (12 by default).
    std::vector<std::vector<Event>> events = std::vector<std::vector<Event>>(12);

    Object() = default;
    explicit Object(std::string objectName) : name(std::move(objectName)) {}
    // Adds a handler (one action running `code`) and returns *this.
    Object& On(std::uint32_t type, std::uint32_t subtype, std::int32_t code);
};

// ------------------------------------------------------------------- rooms ---

struct RoomBackground {  // 40-byte record
    bool visible = false;
    bool foreground = false;
    std::int32_t index = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool htiled = true;
    bool vtiled = true;
    std::int32_t hspeed = 0;
    std::int32_t vspeed = 0;
    bool stretch = false;
};

struct RoomView {  // 56-byte record
    bool visible = false;
    std::int32_t x = 0, y = 0, width = 640, height = 480;
    std::int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    std::int32_t hborder = 32, vborder = 32;
    std::int32_t hspeed = -1, vspeed = -1;
    std::int32_t object = -1;
};

struct RoomInstance {  // 36-byte record
    std::int32_t x = 0, y = 0;
    std::int32_t object = 0;
    std::int32_t id = 0;
    std::int32_t creationCode = -1;
    float xscale = 1, yscale = 1;
    std::uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
};

struct Tile {  // 48-byte record (room tiles and asset-layer tiles)
    std::int32_t x = 0, y = 0;
    std::int32_t image = 0;  // background index (room tiles) or sprite index (asset layers)
    std::int32_t sourceLeft = 0, sourceTop = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t depth = 0;
    std::int32_t id = 0;
    float xscale = 1, yscale = 1;
    std::uint32_t colour = 0xFFFFFFFF;
};

struct LayerBackground {  // type 1
    bool visible = true;
    bool foreground = false;
    std::int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    std::uint32_t colour = 0xFFFFFFFF;
    float imageIndex = 0;
    float imageSpeed = 1;
    std::int32_t speedType = 0;
};

struct LayerSprite {  // 44-byte record of an asset layer
    Text name;
    std::int32_t sprite = -1;
    std::int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    std::uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1;
    std::int32_t speedType = 0;
    float imageIndex = 0;
    float angle = 0;
};

enum LayerType : std::int32_t { kLayerBackground = 1, kLayerInstances = 2, kLayerAssets = 3, kLayerTilemap = 4 };

struct Layer {
    Text name;
    std::int32_t id = 0;
    std::int32_t type = kLayerInstances;  // any other value: no type-specific part
    std::int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    LayerBackground background;           // type 1
    std::vector<std::int32_t> instances;  // type 2: instance ids
    std::vector<Tile> tiles;              // type 3
    std::vector<LayerSprite> sprites;     // type 3
    std::int32_t tileset = -1;            // type 4
    std::int32_t cellsWide = 0, cellsHigh = 0;
    std::vector<std::uint32_t> cells;     // type 4: row by row; padded with 0 / cut to wide x high
};

// The most cells a tilemap layer may have (wide x high): every cell is a word
// of the file, and a size past this (a 100000 x 100000 map) is a slip of the
// pen that would exhaust memory, not a map.
constexpr std::int64_t kMaxTilemapCells = std::int64_t(1) << 24;

struct Room {
    Text name;
    Text caption = std::string("");
    std::int32_t width = 640, height = 480;
    std::int32_t speed = 30;
    bool persistent = false;
    std::uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::int32_t creationCode = -1;
    bool enableViews = false;
    bool clearBeforeViews = false;
    bool clearWindow = true;     // written inverted as flag bit 2
    std::uint32_t extraFlags = 0;  // OR-ed into the flags word
    std::vector<RoomBackground> backgrounds = std::vector<RoomBackground>(8);
    std::vector<RoomView> views = std::vector<RoomView>(8);
    std::vector<RoomInstance> instances;
    std::vector<Tile> tiles;
    bool physicsWorld = false;   // this block from format version 6
    std::array<std::uint32_t, 4> physicsWords{};
    float gravityX = 0, gravityY = 0, pixelsToMetres = 0;
    // Layers: when set, the flags word gets 0x20000 (a record with layers)
    // unless `extraFlags` already puts it above 0x1FFFF, and +88 points at
    // the layer list.
    std::optional<std::vector<Layer>> layers;

    Room() = default;
    explicit Room(std::string roomName) : name(std::move(roomName)) {}
};

// --------------------------------------------------------------- timelines ---

struct Moment {
    std::int32_t time = 0;
    Event event;  // the event entry's subtype word is written as given
    Moment() = default;
    Moment(std::int32_t t, std::int32_t code) : time(t), event(static_cast<std::uint32_t>(t), code) {}
};

struct Timeline {
    Text name;
    std::vector<Moment> moments;
};

// ------------------------------------------------------------------- paths ---

struct PathPoint {
    float x = 0.0f, y = 0.0f;
    float speed = 100.0f;  // percent
};

// A PATH record: {name offset, kind, closed, precision, count, count x {x, y,
// speed} floats}.  Kind, closed and precision are written as given.
struct Path {
    Text name;
    std::int32_t kind = 0;       // 0 straight, 1 smooth
    std::int32_t closed = 1;     // 0 open, anything else closed
    std::int32_t precision = 4;  // smooth subdivision depth
    std::vector<PathPoint> points;
};

// ---------------------------------------------------------------- textures ---

// A texture-page entry: eleven signed 16-bit fields (22 bytes).
struct TPageEntry {
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    std::int16_t trimX = 0, trimY = 0, cropWidth = 0, cropHeight = 0;
    std::int16_t fullWidth = 0, fullHeight = 0;
    std::int16_t texture = 0;  // index into the TXTR table
};

struct Texture {
    std::uint32_t flags = 0;  // bit 0: scale flag
    Bytes data;               // the encoded image (e.g. PNG)
};

// ----------------------------------------------------------------- sprites ---

// A sprite record (SPRT).  The fixed part is {name, width, height, box left,
// right, bottom, top, transparent, smooth, preload, box mode, precise,
// x origin, y origin, frame-count word}; what follows depends on `layout`:
// - Classic: the frame count in the frame-count word, then the frame list;
// - CountWord: 0 in the frame-count word and the count in the next word
//   (how new-format games store it), then the frame list;
// - Extended: -1 in the frame-count word, an unread word, `kind`; in
//   new-format games (header layer_mode above 1) the playback speed and its
//   type; then for kind 0 in new-format games the frame count and the frame
//   list, for kinds 1 and 2 an unread word and `kindData` as given, for
//   other kinds nothing.
// The frame list is one TPAG entry offset per frame (an entry index of -1 is
// offset 0), the mask count and the masks packed 1 bit per pixel (rows of
// (width + 7) / 8 bytes, the first pixel in the top bit).
struct Sprite {
    enum class Layout { Classic, CountWord, Extended };

    Text name;
    std::int32_t width = 1, height = 1;
    std::int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    std::int32_t bboxMode = 0;  // 0 automatic, 1 full image, 2 manual
    bool precise = false;
    std::int32_t xorigin = 0, yorigin = 0;
    std::vector<std::int32_t> frames;  // TPAG entry index per frame
    std::vector<Bytes> masks;          // width x height bytes each, non-zero = solid
    Layout layout = Layout::Classic;
    std::int32_t kind = 0;             // Extended: 0 bitmap, 1 vector, 2 skeleton
    float playbackSpeed = 30.0f;       // Extended, new-format games
    std::int32_t playbackSpeedType = 0;
    Bytes kindData;                    // Extended kinds 1 and 2
};

// ------------------------------------------------------------------- fonts ---

// A glyph record of a font: 16 bytes, then its kerning pairs
// {u16 char, i16 amount}.
struct FontGlyph {
    std::uint16_t ch = 0;
    std::int16_t x = 0, y = 0, w = 0, h = 0;
    std::int16_t advance = 0, offset = 0;
    std::vector<std::pair<std::uint16_t, std::int16_t>> kerning;
};

// A FONT record: {name, face name, size, bold, italic, first-and-flags word
// (bits 0-15 first, 16-23 charset, 24-31 antialias + 1, 0 when `antialias`
// is below 0), last, page entry offset (TPAG entry `tpage`, -1 none),
// x scale, y scale, glyph count, glyph offsets}; the glyph records follow,
// written in ascending order of character.
struct Font {
    Text name;
    Text faceName = std::string("Arial");
    std::int32_t size = 12;
    bool bold = false, italic = false;
    std::uint16_t first = 32;
    std::uint8_t charset = 0;
    std::int32_t antialias = -1;  // 0..254 stored as antialias + 1
    std::int32_t last = 127;
    std::int32_t tpage = -1;
    float xscale = 1.0f, yscale = 1.0f;
    std::vector<FontGlyph> glyphs;
};

// ----------------------------------------------------------------- shaders ---

struct Shader {
    Text name;
    std::uint32_t type = 1;  // bit 31 is set by the writer when extVersion is given
    std::array<Text, 8> sources;  // source 3 (index 2) is the vertex source, 4 (index 3) the fragment source
    std::vector<Text> attributes;
    std::optional<std::int32_t> extVersion;
    std::array<std::optional<Bytes>, 4> blocks;  // written when extVersion >= 1, as (offset, length)
    std::optional<Bytes> block5, block6;         // written when extVersion >= 2
};

// ------------------------------------------------------------------ sounds ---

// A sound record (SOND, 36 bytes).  Kinds: 0 or 101 a WAV image turned into
// a buffer, 102 Ogg Vorbis kept compressed, 103 Ogg Vorbis decoded when
// prepared, 1 to 100 streamed from the file named by `fileName`.
struct Sound {
    Text name;
    std::int32_t kind = 0;
    Text extension;                 // read by the legacy sound layer only
    Text fileName;
    std::uint32_t effects = 0;      // read by the legacy sound layer only
    float volume = 1.0f;
    float pan = 0.0f;               // read by the legacy sound layer only
    std::int32_t group = 0;         // audio group id
    std::int32_t audioIndex = -1;   // entry of its group's AUDO table; -1 none
};

// An audio group (AGRP record).  The entries of groups 1 and up go to their
// own file, "audiogroup<i>.dat" (WriteAudioGroupFile); group 0's sound data
// is the game data's AUDO chunk (Game::audio).
struct AudioGroup {
    Text name;
    std::vector<std::optional<Bytes>> entries;
};

// -------------------------------------------------------------- extensions ---

// An extension function record (EXTN).  The argument count written is
// `argCount` when given, else the number of types; the types written are
// `argTypes` (1 text, 2 real).
struct ExtensionFunction {
    Text name;
    std::int32_t id = 0;
    std::int32_t kind = 12;       // 12: dll_cdecl
    std::int32_t returnType = 2;  // 1 text, 2 real
    Text externalName;
    std::vector<std::int32_t> argTypes;
    std::optional<std::int32_t> argCount;
};

// An extension file record.  Kinds: 1 native library, 4 platform-specific.
// An unset function is a record offset of 0.  `functionCount` writes
// another count than the number of functions (their offsets are written
// only for the functions given).
struct ExtensionFile {
    Text fileName;
    Text finalFunction;
    Text initFunction;
    std::int32_t kind = 1;
    std::vector<std::optional<ExtensionFunction>> functions;
    std::optional<std::int32_t> functionCount;
};

// An extension package record; an unset file is a record offset of 0.
struct ExtensionPackage {
    Text name;
    Text secondText;
    Text thirdText;
    std::vector<std::optional<ExtensionFile>> files;
};

// --------------------------------------------------------------------- game ---

// One chunk of the file, in file order.  A known tag is written from the
// model; "GEN8", "GEN7" and "GENL" all stand for the header chunk, whose tag
// bytes come from `Header::tag`.  `raw` replaces the payload with the given
// bytes (written as they are, not padded); `sizeWord` writes a different
// size word than the payload's real size (for broken-file tests).
struct ChunkSpec {
    std::string tag;
    std::optional<Bytes> raw;
    std::optional<std::uint32_t> sizeWord;
};

std::vector<ChunkSpec> DefaultChunkOrder();
std::array<std::uint16_t, 256> IdentityFontCharacters();

struct Game {
    Header header;
    Options options;
    LanguageTable language;
    std::vector<std::string> strings;  // explicit STRG entries, first in the table in this order
    std::vector<CodeEntry> code;
    // VARI header counts of the new layout; unset = one more than the
    // largest index of the global / instance records, and the largest
    // locals list.
    std::optional<std::uint32_t> globalCount, instanceCount, localCount;
    std::vector<VariableRecord> variables;
    std::vector<FunctionRecord> functions;
    std::vector<LocalsList> locals;
    std::vector<std::optional<Script>> scripts;
    std::vector<std::int32_t> globalInit;  // GLOB: code entry indexes
    std::vector<std::optional<Object>> objects;
    std::vector<std::optional<Room>> rooms;
    std::vector<std::optional<Timeline>> timelines;
    std::vector<std::optional<Path>> paths;  // PATH
    std::vector<std::optional<Sprite>> sprites;          // SPRT
    std::vector<std::optional<Font>> fonts;              // FONT
    // The FONT chunk's last 512 bytes: the character of each sprite-font
    // table entry (entry i is i unless set).
    std::array<std::uint16_t, 256> fontCharacters = IdentityFontCharacters();
    std::vector<TPageEntry> tpages;
    std::vector<Texture> textures;
    std::vector<std::optional<Shader>> shaders;
    std::vector<std::optional<Sound>> sounds;            // SOND
    std::vector<std::optional<AudioGroup>> audioGroups;  // AGRP
    std::vector<std::optional<Bytes>> audio;             // AUDO: sound file images of group 0
    std::vector<std::optional<ExtensionPackage>> extensions;  // EXTN (an unset package: offset 0)
    std::vector<ChunkSpec> chunks = DefaultChunkOrder();
    // Names the compiled game's code uses, for its link tables (not written
    // into the file): variable names and built-in function names, each once,
    // in the order first named.
    std::vector<std::string> linkVariables, linkFunctions;

    // Conveniences; each returns the new index.
    std::int32_t AddCode(const std::string& name);
    std::int32_t AddObject(Object object);
    std::int32_t AddRoom(Room room);
    std::int32_t AddScript(const std::string& name, std::int32_t code);
    std::int32_t AddTimeline(Timeline timeline);
    std::int32_t AddShader(Shader shader);
    // Also puts PATH into the chunk order (before SCPT) when it is missing.
    std::int32_t AddPath(Path path);
    // PATH in the chunk order when the game has paths and it is missing.
    void EnsurePathChunk();
    // Sounds and their data.  Each of these also puts the chunks it needs
    // (SOND after the header, options and language chunks, AGRP after SOND,
    // AUDO at the end) into the chunk order when they are missing.
    std::int32_t AddSound(Sound sound);
    std::int32_t AddAudioGroup(const std::string& name);
    // Adds a file image (WAV or Ogg Vorbis) to the AUDO table of `group`
    // (the game data's for 0, the group's file otherwise); its entry index.
    std::int32_t AddAudio(std::int32_t group, Bytes image);
    // The AUDO table of `group` (made when the group has none yet).
    std::vector<std::optional<Bytes>>& AudioTable(std::int32_t group);
    // The sound chunks the model needs, put into the order when missing.
    void EnsureAudioChunks();
    // Adds a package (and the EXTN chunk after the header, options and
    // language chunks when the order has none); its slot.
    std::int32_t AddExtension(ExtensionPackage package);
    // Adds the sprite, and SPRT to the chunk order when it is missing (after
    // the header, options, language and sound chunks).
    std::int32_t AddSprite(Sprite sprite);
    void EnsureSpriteChunk();
    // Adds the font, and FONT to the chunk order when it is missing (after
    // the header, options, language, sound, sprite and script chunks, before
    // the timelines).
    std::int32_t AddFont(Font font);
    void EnsureFontChunk();
    // Index of the code entry of that name, -1 when there is none.
    std::int32_t FindCode(const std::string& name) const;
    // Adds a chunk with the given payload at the end of the file, or before
    // the first chunk tagged `before` (at the end when there is none).
    void AddRawChunk(const std::string& tag, Bytes payload, const std::string& before = "");
    // Removes every chunk with that tag from the order.
    void RemoveChunk(const std::string& tag);
    ChunkSpec* FindChunk(const std::string& tag);
};

}  // namespace gdw
