/*
 * Checks that a record of mixed values and a later pass over the same values agree only when every
 * bit and the total length agree. One routine feeds the values both to the record and to the
 * matcher that compares against it, so the two sides see the same order. The tests then change one
 * field at a time, or add too many or too few values, and expect a mismatch.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/vehicles/RestRecord.h"

using namespace game;

namespace {

// Values of every size a car's record holds: a flag, a float, a vector, a quaternion, an
// odd-sized array and a long table, added several at once and one by one.
struct Values {
    bool flag = true;
    float number = 2.5f;
    engine::Vec3 point{1, 2, 3};
    engine::Quat turn{1, 0, 0, 0};
    // Seven bytes fill no whole number of 4- or 8-byte words, so the first and last byte test the
    // edges of a block comparison.
    std::array<uint8_t, 7> bytes{1, 2, 3, 4, 5, 6, 7};
    std::array<float, 22> table{};
    std::vector<float> list{1, 2, 3};
    std::string text = "street";

    // A template, so that RestRecord and RestRecord::Match take the same sequence; a value added
    // on one side only would make every comparison fail.
    template <class Sink>
    void addTo(Sink& r) const {
        r.add(flag, number, point, turn, bytes, table);
        r.addAll(list);
        r.add(text);
        r.add(number);
    }
};

// Builds a new Match on each call, so each comparison starts at the record's beginning and one
// record serves many checks.
bool matches(const RestRecord& record, const Values& v) {
    RestRecord::Match m(record);
    v.addTo(m);
    return m.matches();
}

TEST(RestRecord, AMatchTellsEveryChangedBitOfAnyValue) {
    Values before;
    RestRecord record;
    before.addTo(record);
    EXPECT_TRUE(matches(record, before));

    RestRecord again;
    before.addTo(again);
    EXPECT_TRUE(again == record);

    struct Case {
        const char* name;
        void (*change)(Values&);
    };
    // Table entry 9 goes from 0 to -0.0f, which == calls equal, so only a comparison of bits tells
    // them apart.
    const Case cases[] = {
        {"flag", [](Values& v) { v.flag = false; }},
        {"float to -0", [](Values& v) { v.number = -0.0f; }},
        {"float's lowest bit", [](Values& v) { v.number = std::nextafter(v.number, 3.0f); }},
        {"vector's last coordinate", [](Values& v) { v.point.z = 3.5f; }},
        {"quaternion's last part", [](Values& v) { v.turn.z = 1e-30f; }},
        {"odd array's last byte", [](Values& v) { v.bytes[6] = 8; }},
        {"odd array's first byte", [](Values& v) { v.bytes[0] = 0; }},
        {"long table's last entry", [](Values& v) { v.table[21] = 1; }},
        {"long table's middle entry", [](Values& v) { v.table[9] = -0.0f; }},
        {"list entry", [](Values& v) { v.list[2] = 4; }},
        {"list longer", [](Values& v) { v.list.push_back(0); }},
        {"list shorter", [](Values& v) { v.list.pop_back(); }},
        {"text", [](Values& v) { v.text[0] = 'S'; }},
        {"text longer", [](Values& v) { v.text += "s"; }},
        {"value after the text", [](Values& v) { v.number = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values after = before;
        c.change(after);
        EXPECT_FALSE(matches(record, after));
        RestRecord changed;
        // The same change must also show between two whole records, compared by == without a
        // Match.
        after.addTo(changed);
        EXPECT_FALSE(changed == record);
    }
}

TEST(RestRecord, AMatchNeedsTheWholeRecordAndNoMore) {
    Values v;
    RestRecord record;
    v.addTo(record);

    RestRecord::Match more(record);  // the record ends before the values do
    v.addTo(more);
    more.add(v.flag);
    EXPECT_FALSE(more.matches());

    RestRecord::Match fewer(record);  // values end before the record does
    fewer.add(v.flag, v.number, v.point, v.turn, v.bytes, v.table);
    EXPECT_FALSE(fewer.matches());

    RestRecord shortRecord;  // too short for the first group of values
    shortRecord.add(v.flag, v.number);
    RestRecord::Match past(shortRecord);
    // The first add brings six values where the record holds two, and further adds follow; the
    // result must still be a plain mismatch.
    v.addTo(past);
    EXPECT_FALSE(past.matches());

    RestRecord empty;
    EXPECT_TRUE(RestRecord::Match(empty).matches());
    record.clear();
    EXPECT_TRUE(record == empty);
}

}  // namespace
