// The protocol's tables: the recency test across the wrap, the ack-state
// update for every distance, the key of a pending packet, the ack masks, and
// the header writer's pool (reliable packets filed, unreliable ones not, -1
// once every buffer waits for an acknowledgement).

#include "game/lan/Lan_Protocol.h"
#include "tests/game/lan/lan_test_support.h"

namespace {

using namespace LanTest;

class LanProtocol : public testing::Test {
protected:
    void SetUp() override { game.Start(FreeUdpPort()); }

    // scr_is_packet_recent(latest, incoming) run by the anchor: the answer
    // and the difference it leaves.
    std::pair<bool, double> Recent(double latest, double incoming)
    {
        RValue args[2] = {RValue_MakeReal(latest), RValue_MakeReal(incoming)};
        RValue* pointers[2] = {&args[0], &args[1]};
        RValue result = RValue_MakeReal(0);
        qvl_Script_scr_is_packet_recent(game.Setup(), game.Setup(), &result, 2, pointers);
        return {RValue_ToReal(&result) > 0.5, Var(game.Setup(), GameVar::new_seq_diff).Real()};
    }

    LanGame game;
};

TEST_F(LanProtocol, RecencyAcrossTheWrap)
{
    struct Case {
        double latest, incoming;
        bool recent;
        double difference;
    };
    const Case cases[] = {
        {65530, 3, true, 9},       {3, 65530, false, 65527},  {100, 32867, true, 32767},
        {100, 32868, false, 32768}, {65535, 0, true, 1},       {77, 77, true, 0},
        {78, 77, false, -1},
    };
    for (const Case& c : cases) {
        auto [recent, difference] = Recent(c.latest, c.incoming);
        EXPECT_EQ(recent, c.recent) << c.latest << " -> " << c.incoming;
        if (c.recent) {
            EXPECT_EQ(difference, c.difference) << c.latest << " -> " << c.incoming;
        }
    }
}

TEST_F(LanProtocol, AckMasksAndKeys)
{
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(Real(Var(game.Setup(), GameVar::ack_field_accessors).Read(j)), double(1u << (31 - j))) << j;
    CGameCode g("test", game.Setup(), game.Setup());
    EXPECT_EQ(Lan::Key(g, 1234, 77), "1234_77");
    EXPECT_EQ(Lan::Key(g, 0, 65535), "0_65535");
}

TEST_F(LanProtocol, AckUpdateForEveryDistance)
{
    // From latest 1000 with bits 0: d 1 to 32 set the bit of the old latest,
    // shifted d - 1 places down from the top.
    for (int d = 1; d <= 32; ++d) {
        Var(game.Setup(), GameVar::ack) = 1000;
        Var(game.Setup(), GameVar::ack_field) = 0;
        Lan::UpdateAcks(game.Setup(), Var(game.Setup(), GameVar::ack), Var(game.Setup(), GameVar::ack_field), 1000 + d, d);
        EXPECT_EQ(Var(game.Setup(), GameVar::ack).Real(), 1000 + d) << d;
        EXPECT_EQ(Var(game.Setup(), GameVar::ack_field).Real(), double(1u << (32 - d))) << d;
    }
    // Bits move down with the latest; the lowest falls off.
    Var(game.Setup(), GameVar::ack) = 10;
    Var(game.Setup(), GameVar::ack_field) = double(0x80000001u);
    Lan::UpdateAcks(game.Setup(), Var(game.Setup(), GameVar::ack), Var(game.Setup(), GameVar::ack_field), 12, 2);
    EXPECT_EQ(Var(game.Setup(), GameVar::ack_field).Real(), double(0x40000000u | 0x20000000u));
    // 65535 then 0: difference 1, the bit of 65535.
    Var(game.Setup(), GameVar::ack) = 65535;
    Var(game.Setup(), GameVar::ack_field) = 0;
    Lan::UpdateAcks(game.Setup(), Var(game.Setup(), GameVar::ack), Var(game.Setup(), GameVar::ack_field), 0, 1);
    EXPECT_EQ(Var(game.Setup(), GameVar::ack).Real(), 0);
    EXPECT_EQ(Var(game.Setup(), GameVar::ack_field).Real(), double(0x80000000u));
    // A repeat changes nothing.
    Lan::UpdateAcks(game.Setup(), Var(game.Setup(), GameVar::ack), Var(game.Setup(), GameVar::ack_field), 0, 0);
    EXPECT_EQ(Var(game.Setup(), GameVar::ack_field).Real(), double(0x80000000u));
}

TEST_F(LanProtocol, APacketMoreThan32AheadBecomesTheLatestWithNoBits)
{
    Var(game.Setup(), GameVar::ack) = 500;
    Var(game.Setup(), GameVar::ack_field) = double(0xFFFFFFFFu);
    Lan::UpdateAcks(game.Setup(), Var(game.Setup(), GameVar::ack), Var(game.Setup(), GameVar::ack_field), 533, 33);
    EXPECT_EQ(Var(game.Setup(), GameVar::ack).Real(), 533);
    EXPECT_EQ(Var(game.Setup(), GameVar::ack_field).Real(), 0);
    // The next packet is measured from there, not from the old latest.
    auto [recent, difference] = Recent(533, 534);
    EXPECT_TRUE(recent);
    EXPECT_EQ(difference, 1);
}

TEST_F(LanProtocol, HeaderWriterPoolAndReliableFiling)
{
    // A client peer: id 1234, next sequence 77, ack 40 with one bit.
    Global(GameVar::gServer) = 0;
    CInstance* client = RunTest::RunHarness::Create(kClient, 0, 0);
    ASSERT_NE(client, nullptr);
    Var(client, GameVar::client_id) = 1234;
    Var(client, GameVar::seq) = 77;
    Var(client, GameVar::ack) = 40;
    Var(client, GameVar::ack_field) = double(0x80000000u);
    Var(client, GameVar::time_since_last_send) = 5;
    for (int i = 0; i < 96; ++i) Var(game.Setup(), GameVar::buffer_ack_array).Write(i) = -1;
    Call("ds_map_clear", {Var(game.Setup(), GameVar::ack_buffer_map).Real()});
    Var(game.Setup(), GameVar::current_buffer) = 95;

    auto write = [&](std::vector<double> a) {
        std::vector<RValue> args;
        for (double d : a) args.push_back(RValue_MakeReal(d));
        std::vector<RValue*> pointers;
        for (RValue& v : args) pointers.push_back(&v);
        RValue result = RValue_MakeReal(0);
        qvl_Script_scr_setup_network_buffer(client, client, &result, int(args.size()), pointers.data());
        return RValue_ToReal(&result);
    };
    const double reliable = write({-1, 1});
    EXPECT_EQ(reliable, Real(Var(game.Setup(), GameVar::buffer_array).Read(95)));
    EXPECT_EQ(Var(client, GameVar::size_assign).Real(), 95);
    EXPECT_EQ(Var(client, GameVar::send_buffer_index).Real(), 95);
    EXPECT_EQ(Real(Var(game.Setup(), GameVar::buffer_ack_array).Read(95)), 0) << "filed as pending";
    EXPECT_EQ(Call("ds_map_find_value", {Var(game.Setup(), GameVar::ack_buffer_map).Real(), "1234_77"}).Real(), 95);
    EXPECT_EQ(Var(game.Setup(), GameVar::current_buffer).Real(), 0) << "wraps after 95";
    EXPECT_EQ(Var(client, GameVar::seq).Real(), 78);
    EXPECT_EQ(Var(client, GameVar::time_since_last_send).Real(), 0);
    EXPECT_EQ(Call("buffer_tell", {reliable}).Real(), 14);
    Bytes header;
    for (int i = 0; i < 14; ++i) header.push_back(uint8_t(Call("buffer_peek", {reliable, i, 1}).Real()));
    header.push_back(0);
    EXPECT_EQ(Parse(header).id, 1234u);
    EXPECT_EQ(Parse(header).sequence, 77u);
    EXPECT_EQ(Parse(header).ack, 40u);
    EXPECT_EQ(Parse(header).bits, 0x80000000u);

    // An unreliable packet takes buffer 0 and leaves it free.
    Var(client, GameVar::seq) = 65535;
    write({-1});
    EXPECT_EQ(Var(client, GameVar::size_assign).Real(), 0);
    EXPECT_EQ(Real(Var(game.Setup(), GameVar::buffer_ack_array).Read(0)), -1);
    EXPECT_EQ(Var(client, GameVar::seq).Real(), 0) << "65535 is followed by 0";

    // Every buffer pending: no buffer.
    for (int i = 0; i < 96; ++i) Var(game.Setup(), GameVar::buffer_ack_array).Write(i) = 0;
    EXPECT_EQ(write({-1, 1}), -1);
}

}  // namespace
