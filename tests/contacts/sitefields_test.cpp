// The fields remembered per site and sites.fdf: read back exactly, rows it does not know listed.

#include "contacts/sitefields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(SiteFields, RememberedFieldsComeBackFromTheFile) {
    std::string tmpl = (fs::temp_directory_path() / "velmora-sites-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so tmpl holds the real path afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    const fs::path file = fs::path(tmpl) / "sites.fdf";
    SiteFields sites;
    // The values carry what could break a row: the column separator, a line break, an emoji
    // outside the basic plane and empty columns.
    const FieldDescription number{u"input", u"tel", u"phone|1", u"tel", u"Телефон 🙂"};
    const FieldDescription message{u"textarea", u"", u"msg", u"", u"Сообщение\nтекст"};
    EXPECT_TRUE(sites.Remember(u"www.mts.ru", SiteField::kNumber, number));
    // The same description again changes nothing, which false reports.
    EXPECT_FALSE(sites.Remember(u"www.mts.ru", SiteField::kNumber, number));
    EXPECT_TRUE(sites.Remember(u"www.mts.ru", SiteField::kMessage, message));
    // A field without a site is not kept.
    EXPECT_FALSE(sites.Remember(u"", SiteField::kMessage, message));
    ASSERT_TRUE(sites.Save(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::ofstream(file, std::ios::binary | std::ios::app) << "x|y|\r\n";
    SiteFields again;
    const TableLoad load = again.Load(file);
    ASSERT_EQ(load.dropped.size(), 1u);
    // The saved file takes three lines, so the row appended here is the fourth; it is listed while
    // the good rows still load.
    EXPECT_EQ(load.dropped[0].line, 4);
    EXPECT_EQ(again.Find(u"www.mts.ru", SiteField::kNumber), number);
    EXPECT_EQ(again.Find(u"www.mts.ru", SiteField::kMessage), message);
    EXPECT_FALSE(again.Find(u"beeline.ru", SiteField::kNumber).has_value());
    fs::remove_all(tmpl);
}

}  // namespace
}  // namespace velmora
