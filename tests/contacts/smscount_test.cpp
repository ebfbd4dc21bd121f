// The program's SMS count over the table the page script is checked against too
// (smscases.h), and how a message field's line breaks go out.

#include "contacts/smscount.h"

#include <gtest/gtest.h>

#include "contacts/smscases.h"
#include "contacts/unicode.h"

namespace velmora {
namespace {

TEST(SmsCount, EveryCaseOfTheSharedTable) {
    for (const SmsCase& c : SmsCases()) {
        const SmsCount got = CountSms(c.text);
        EXPECT_EQ(got, (SmsCount{c.units, c.capacity, c.parts, c.sevenBit})) << c.name;
    }
}

TEST(SmsCount, LineBreaksGoOutAsCrLf) {
    EXPECT_EQ(OutgoingSmsText(u"a\nb\rc\r\nd"), u"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(SmsCountOf(u"ab\ncd\n"), (SmsCount{8, 160, 1, true}));
}

TEST(SmsCount, BadgeText) {
    EXPECT_EQ(Utf16ToUtf8(SmsBadgeText(SmsCountOf(u"Привет"))), "6 / 70 · 1 SMS");
    EXPECT_EQ(Utf16ToUtf8(SmsBadgeText(SmsCountOf(u"Hi"))), "2 / 160 · 1 SMS (латиница)");
}

}  // namespace
}  // namespace velmora
