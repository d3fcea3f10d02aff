/*
 * Checks that XML documents survive a round trip through files, refuse unsuitable input and can be
 * edited as a tree. The file tests write raw bytes into a common temporary directory, load them
 * through XmlDomDocument and then look at the nodes or at the bytes saved. Text passes through the
 * node calls as UTF-8 even when the file holds UTF-16. The last test builds its tree in memory.
 */
#include "xmldom.h"
#include "test_fifo_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// An unset or empty TMPDIR falls back to /tmp. The directory stays between runs, so a leftover
// file of the same name can be present.
std::string TempFile(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    const std::string dir = std::string(base && *base ? base : "/tmp") + "/xmldomtest";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE with a byte-order mark, from ASCII-and-BMP UTF-8 text.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // The low byte goes first: U+5E74 is stored as 74 5E, and '<' as 3C 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}

TEST(XmlDom, Utf16FilesAreReadAndWrittenBackAsUtf16)
{
    const std::string path = TempFile("label.xml");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it.
    std::ofstream(path, std::ios::binary)
        << Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<template name=\"年賀状\"><text>あけまして</text></template>");
    XmlDomDocument doc;
    ASSERT_TRUE(doc.Load(path.c_str()));
    XmlDomNode root = doc.GetDocumentElement();
    std::string name;
    ASSERT_TRUE(root.GetAttribute("name", &name));
    EXPECT_EQ(name, "年賀状");
    EXPECT_EQ(root.GetElementsByTagName("text").at(0).GetText(), "あけまして");

    root.SetAttribute("edited", "はい");
    ASSERT_TRUE(doc.Save(path.c_str()));
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "written as UTF-16 with its mark";
    // Byte 3 is the high byte of the first character after the mark, which is zero for '<'. UTF-8
    // text would have a letter there.
    EXPECT_EQ(bytes[3], '\0');

    // A fresh document shows that the saved bytes can be read again, not just that the first tree
    // still holds the values.
    XmlDomDocument again;
    ASSERT_TRUE(again.Load(path.c_str()));
    std::string edited;
    EXPECT_TRUE(again.GetDocumentElement().GetAttribute("edited", &edited));
    EXPECT_EQ(edited, "はい");
    EXPECT_EQ(again.GetDocumentElement().GetElementsByTagName("text").at(0).GetText(), "あけまして");
    std::filesystem::remove(path);
}

// A document is a regular file of a sensible size: a FIFO named like one (in
// a template folder, say) is refused without waiting for a writer, and so are
// a device and a file of more than 32 MB.
TEST(XmlDom, OnlyRegularFilesOfASensibleSizeAreLoadedAndNoneIsWaitedOn)
{
    const std::string fifo = TempFile("fifo.xml");
    // Creating a FIFO or a symbolic link fails when the name exists, so leftovers of an earlier
    // run go first.
    std::filesystem::remove(fifo);
    ASSERT_TRUE(lum::test::MakeFifo(fifo));
    const std::string zero = TempFile("zero.xml");
    std::filesystem::remove(zero);
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string big = TempFile("big.xml");
    {
        std::ofstream out(big, std::ios::binary);
        out << "<t>";
        // With the two tags the file has 33,554,432 + 10 + 7 bytes, just over 32 MB. The inner
        // block closes the stream so that the full size is on disk before Load.
        out << std::string((32u << 20) + 10, 'x');
        out << "</t>";
    }
    lum::test::FifoWatch watch({ fifo });
    for (const std::string& path : { fifo, zero, big }) {
        SCOPED_TRACE(path);
        XmlDomDocument doc;
        EXPECT_FALSE(doc.Load(path.c_str()));
        EXPECT_FALSE(doc.GetDocumentElement());
    }
    EXPECT_FALSE(watch.Waited());
    std::filesystem::remove(zero);
    std::filesystem::remove(big);
}

TEST(XmlDom, ExternalEntitiesAreNeverResolved)
{
    const std::string secret = TempFile("secret.txt");
    std::ofstream(secret) << "TOP-SECRET";
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY xxe SYSTEM \"file://" + secret
        + "\">]><t>&xxe;</t>";
    XmlDomDocument doc;
    // Refusing the document is as good as loading it without the entity's content; only the file's
    // text showing up fails the test.
    if (doc.LoadXml(xml.c_str())) {
        EXPECT_EQ(doc.GetXml().find("TOP-SECRET"), std::string::npos);
    }
    std::filesystem::remove(secret);
}

TEST(XmlDom, BuildsMovesAndRemovesNodes)
{
    XmlDomDocument doc;
    ASSERT_TRUE(doc.AppendDeclaration("version=\"1.0\" encoding=\"UTF-8\""));
    XmlDomNode root = doc.GetDocumentNode().AppendElement("root");
    XmlDomNode a = root.AppendElement("a");
    XmlDomNode b = root.AppendElement("b");
    a.AppendText("x < y & z");
    XmlDomNode inner = b.AppendElement("a");
    EXPECT_EQ(root.GetElementsByTagName("a").size(), 2u);
    // The star counts both children of root and the nested element, but not root itself.
    EXPECT_EQ(root.GetElementsByTagName("*").size(), 3u);
    EXPECT_FALSE(a.AppendChild(root)) << "a node cannot move below its own descendant";
    // Appending a node that already has a parent takes it away from there: root goes from two
    // children to three and b from one to none.
    EXPECT_TRUE(root.AppendChild(inner)); // moved to the end of root
    EXPECT_EQ(root.CountChildren(), 3);
    EXPECT_EQ(b.CountChildren(), 0);
    EXPECT_TRUE(root.RemoveChild(a));
    EXPECT_EQ(root.CountChildren(), 2);
    const std::string xml = doc.GetXml();
    EXPECT_NE(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("x &lt; y"), std::string::npos) << "the removed text is gone";
    EXPECT_FALSE(doc.AppendDeclaration("version=\"1.0")) << "a malformed declaration is refused";
}
