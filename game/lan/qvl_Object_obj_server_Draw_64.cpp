#include "game/lan/Lan_Protocol.h"

namespace {

// In the host's lobby, who holds each client slot: one line per held slot,
// its address and port, "JOINED" once the copy there named itself,
// "JOINING" until then.  A slot nobody holds shows nothing.
void Holders(CGameCode& g)
{
    if (!Game_Equal(g.Builtin(GameVar::room), GameRoom::MENU) || !Game_Equal(g.Global(GameVar::LEVEL_STATE), "LOBBY"))
        return;
    // The menu's font, once the game's set-up has made it.
    if (g.Global(GameVar::fnt_futura).IsSet()) g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    double y = 14;
    for (int32_t i = 0; i < g.Self(GameVar::MAX_CLIENTS).Int(); ++i) {
        const CValue ip(g.Self(GameVar::ip_array).Read(i));
        if (Game_Equal(ip, 0)) continue;
        std::string line = Game_Truth(g.Self(GameVar::named_array).Read(i)) ? "JOINED " : "JOINING ";
        line += ip.Text();
        line += ':';
        line += g.Call(GameFn::string, CValue(g.Self(GameVar::port_array).Read(i))).Text();
        g.Script(qvl_Script_scr_textoutline, 12, y, 0, 0, line.c_str(), 2, 255, 255, 255);
        y += 28;
    }
}

}  // namespace

// The lobby's list of the copies holding client slots, and the debug
// overlay: the host's LAN and public addresses.
void qvl_Object_obj_server_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Global(GameVar::gServer))) Holders(g);
    if (!Game_Equal(g.Global(GameVar::DEBUG), 1)) return;
    g.Call(GameFn::draw_set_colour, 16777215);
    if (g.Self(GameVar::mLANIP).Text()[0] != '\0') g.Call(GameFn::draw_text, 500, 75, g.Self(GameVar::mLANIP));
    if (g.Self(GameVar::mPublicIP).Text()[0] != '\0') g.Call(GameFn::draw_text, 500, 100, g.Self(GameVar::mPublicIP));
}
