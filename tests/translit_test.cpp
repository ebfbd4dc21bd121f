// ToLatin: Russian text in Latin letters for a 7-bit SMS, through ICU's Russian-Latin/BGN and
// Latin-ASCII.

#include <QTest>

#include "platform/web/translit.h"

// toLatin_data fills a table of named rows and Qt Test calls toLatin once for each, so a new case
// needs just a new row. The comparison is exact, down to punctuation and line ends.
class TranslitTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs slots in the order they are declared, so a false here shows up ahead of the row
    // failures.
    void available() { QVERIFY(velmora::LatinTransliterationAvailable()); }

    void toLatin_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("latin");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("phrase with ё")
            << QStringLiteral("Щука и ёжик") << QStringLiteral("Shchuka i yezhik");
        QTest::newRow("hard sign") << QStringLiteral("Подъезд") << QStringLiteral("Pod\"yezd");
        QTest::newRow("soft sign")
            << QStringLiteral("конь, коньяк") << QStringLiteral("kon', kon'yak");
        QTest::newRow("й") << QStringLiteral("йогурт май") << QStringLiteral("yogurt may");
        // Any-Latin would give "ŝuka", folded to a rude word.
        QTest::newRow("щ lower case") << QStringLiteral("щука") << QStringLiteral("shchuka");
        // The same letter gives "ye" at the start of a word, as in "yezhik" above, but a plain "e"
        // after a consonant.
        QTest::newRow("ё after a consonant") << QStringLiteral("всё") << QStringLiteral("vse");
        QTest::newRow("capital at word start")
            << QStringLiteral("Ёж Щи Юля") << QStringLiteral("Yezh Shchi Yulya");
        // A capital Щ gives "SHCH" in a word of capitals, but "Shch" before a small letter, as in
        // the row above.
        QTest::newRow("all capitals")
            << QStringLiteral("ЩУКА ЁЖИК ПОДЪЕЗД") << QStringLiteral("SHCHUKA YEZHIK POD\"YEZD");
        QTest::newRow("already Latin") << QStringLiteral("Hello, world! 123 @ {x} [y] ~ | ^ \\ €")
                                       << QStringLiteral("Hello, world! 123 @ {x} [y] ~ | ^ \\ €");
        QTest::newRow("mixed") << QStringLiteral("SMS за 5 руб.\r\nОк")
                               << QStringLiteral("SMS za 5 rub.\r\nOk");
        // The separating dot BGN writes is not in the GSM alphabet.
        QTest::newRow("BGN dot dropped")
            << QStringLiteral("отсюда, Ыы, детский") << QStringLiteral("otsyuda, YY, detskiy");
        // Here т and с stand together, where BGN writes a dot. That one must go while the text's
        // own dot in "a·b" stays, so removing every dot from the result would fail.
        QTest::newRow("own dot kept") << QStringLiteral("a·b тс") << QStringLiteral("a·b ts");
        QTest::newRow("typographic signs folded")
            << QStringLiteral("«Привет» — №5…") << QStringLiteral("<<Privet>> - No5...");
        QTest::newRow("emoji kept") << QStringLiteral("да 😀") << QStringLiteral("da 😀");
        // 0xD83D is the first half of a surrogate pair with no second half. It must pass through
        // unchanged, and the letters on both sides must still be converted.
        QTest::newRow("unpaired surrogate kept")
            << (QStringLiteral("я") + QChar(0xD83D) + QStringLiteral("я"))
            << (QStringLiteral("ya") + QChar(0xD83D) + QStringLiteral("ya"));
        // Not Russian: BGN leaves it, and so the field stays UCS-2.
        QTest::newRow("Ukrainian і kept") << QStringLiteral("їі") << QStringLiteral("їі");
    }

    void toLatin() {
        QFETCH(QString, text);
        QFETCH(QString, latin);
        QCOMPARE(velmora::ToLatin(text), latin);
    }
};

QTEST_GUILESS_MAIN(TranslitTest)

#include "translit_test.moc"
