/*
 * Drives XmlDocument and XmlNode through building, saving and loading, through calls on the wrong
 * kind of node or on no node, and through files that cannot be loaded. The first test writes a
 * tree with one document and reads it with a second, so its later checks rest on the file alone.
 * Refused calls answer FALSE, an empty string, 0 or -1, and the found flag tells an empty value
 * from a missing one.
 */
#include "env/XmlDocument.h"

#include "TempDir.h"

#include <gtest/gtest.h>

TEST(XmlDocument, BuildSaveAndLoadRoundTrip)
{
    TempDir dir;
    const std::string path = dir / "stamps.xml";
    XmlDocument doc;
    // New has to come first: until then both the root and the save are refused.
    EXPECT_FALSE(doc.CreateRootElement("none")) << "no document yet";
    EXPECT_FALSE(doc.Save(path.c_str()));
    ASSERT_TRUE(doc.New("version=\"1.0\" encoding=\"UTF-16\""));
    ASSERT_TRUE(doc.CreateRootElement("category"));
    EXPECT_FALSE(doc.CreateRootElement("other")) << "a second root is refused";
    XmlNode root(doc.GetDocumentElement());
    EXPECT_EQ(root.GetName(), "category");
    EXPECT_EQ(root.GetDepth(), 0);
    EXPECT_TRUE(root.SetAttribute("name", "季節"));
    EXPECT_TRUE(root.SetAttribute("empty", ""));
    XmlNode stamp(root.AppendElement("stamp"));
    EXPECT_TRUE(stamp.AppendText("桜.png"));
    EXPECT_TRUE(stamp.AppendComment("spring"));
    // The tag repeats one level down: root has one direct stamp child, yet the count of 2 and the
    // lookup of index 1 after loading must reach this inner one.
    XmlNode nested(stamp.AppendElement("stamp"));
    EXPECT_EQ(nested.GetDepth(), 2);
    ASSERT_TRUE(doc.Save(path.c_str()));

    XmlDocument loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    XmlNode r(loaded.GetDocumentElement());
    BOOL found = FALSE;
    EXPECT_EQ(r.GetAttribute("name", &found), "季節");
    EXPECT_TRUE(found);
    EXPECT_EQ(r.GetAttribute("empty", &found), "");
    EXPECT_TRUE(found) << "an empty attribute is found";
    EXPECT_EQ(r.GetAttribute("missing", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(r.CountAttributes(), 2);
    // Attribute indexes start at 0 and follow the order of setting: name is 0, empty is 1, and 2
    // lies past the end.
    EXPECT_EQ(r.GetAttributeAt(1, &found), "");
    EXPECT_TRUE(found);
    r.GetAttributeAt(2, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(r.CountElements("stamp"), 2);
    XmlNode first(loaded.GetElementByTagName("stamp", 0));
    // The first stamp's children are 0 the text, 1 the comment and 2 the nested stamp; 9 is out of
    // range.
    EXPECT_EQ(first.GetChildText(0, &found), "桜.png");
    EXPECT_TRUE(found);
    EXPECT_EQ(first.GetChildText(1, &found), "") << "a comment is no text";
    EXPECT_FALSE(found);
    EXPECT_EQ(first.GetChildText(2, &found), "") << "an element is no text";
    EXPECT_FALSE(found);
    EXPECT_EQ(first.GetChildText(9, &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(XmlNode(r.GetElementByTagName("stamp", 1)).GetDepth(), 2);
    EXPECT_FALSE(r.GetElementByTagName("stamp", 2));
}

TEST(XmlDocument, WrongNodeKindsAndMissingNodesAnswerEmpty)
{
    XmlDocument doc;
    doc.Create();
    doc.CreateRootElement("root");
    XmlNode root(doc.GetDocumentElement());
    root.AppendText("hello");
    XmlNode text(root.GetChild(0));
    EXPECT_EQ(text.GetType(), NODE_TEXT);
    EXPECT_FALSE(text.SetAttribute("a", "b")) << "attributes belong to elements";
    EXPECT_FALSE(text.AppendText("x"));
    EXPECT_EQ(text.CountElements("root"), 0);
    EXPECT_EQ(text.CountAttributes(), -1);

    XmlNode none;
    // Starts as TRUE so that the check below proves the call cleared it.
    BOOL found = TRUE;
    EXPECT_EQ(none.GetName(), "");
    EXPECT_EQ(none.GetType(), 0);
    EXPECT_EQ(none.GetAttribute("a", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(none.GetDepth(), -1);
    EXPECT_EQ(none.CountAttributes(), -1);
    EXPECT_FALSE(none.AppendElement("x"));
    EXPECT_EQ(none.CountChildren(), 0);

    XmlNode child(root.AppendElement("child"));
    EXPECT_EQ(root.RemoveChild(child), 0);
    EXPECT_FALSE(child.IsValid()) << "the removed node's wrapper is emptied";
    // The text node added at the start is what remains.
    EXPECT_EQ(root.CountChildren(), 1);
}

TEST(XmlDocument, AMalformedFileLoadsAsNothing)
{
    TempDir dir;
    const std::string path = dir / "bad.xml";
    TempDir::Write(path, "<root><unclosed></root>");
    XmlDocument doc;
    EXPECT_FALSE(doc.Load(path.c_str()));
    EXPECT_FALSE(doc.GetDocumentElement());
    EXPECT_TRUE(doc.CreateRootElement("fresh")) << "the object holds an empty document";
    EXPECT_FALSE(doc.Load((dir / "missing.xml").c_str()));
}
