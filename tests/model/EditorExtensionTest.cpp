/*
 * Checks that EditorExtension::validateIdentifier turns typed text into a publisher.name
 * identifier or throws a DeveloperError quoting that text. Accepted text comes back trimmed and
 * lower-cased, with the editor kept as given. Refused text must give a DeveloperError of kind
 * invalid whose sentence, description() and userMessage() all agree. sentenceFor builds the
 * expected sentence around the text the error shows.
 */
#include "model/DeveloperError.h"
#include "model/EditorExtension.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Wraps the shown text in curly quotes, so an empty identifier reads as a pair of quotes with
// nothing between them.
QString sentenceFor(const QString& shown)
{
    return QStringLiteral("“") + shown
        + QStringLiteral("” isn't an extension ID. Use publisher.name, such as ms-python.python.");
}

// Trimming covers tabs, no-break and em spaces as well as plain spaces. The name part may hold
// dots, underscores, hyphens and digits, as in "0x.name_with-parts.v2".
TEST(EditorExtensionValidate, AcceptsInNormalForm)
{
    const struct {
        Editor editor;
        const char* text;
        const char* identifier;
    } cases[] = {
        {Editor::vscode, " Acme-Tools.Lint.Fixer ", "acme-tools.lint.fixer"},
        {Editor::cursor, "\tMS-Python.Python\u00a0", "ms-python.python"},
        {Editor::vscode, "a.b.c", "a.b.c"},
        {Editor::vscode, "0x.name_with-parts.v2", "0x.name_with-parts.v2"},
        {Editor::cursor, "\u2003esbenp.prettier-vscode", "esbenp.prettier-vscode"},
    };
    for (const auto& c : cases) {
        const EditorExtension extension = EditorExtension::validateIdentifier(c.editor, QString::fromUtf8(c.text));
        EXPECT_EQ(extension, (EditorExtension{c.editor, QString::fromUtf8(c.identifier)})) << c.text;
    }
}

TEST(EditorExtensionValidate, RejectsWithTheLowerCaseTrimmedTextInTheSentence)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"acme-tools", "acme-tools"},
        {"", ""},
        {"   ", ""},
        {" Acme_Tools.X ", "acme_tools.x"}, // underscore only in the name part
        {"a_b.c", "a_b.c"},
        {"ms-python.python\n", "ms-python.python\n"}, // line breaks are neither trimmed nor allowed
        {"\nms-python.python", "\nms-python.python"},
        {".python", ".python"},
        {"ms-python.", "ms-python."},
        {"-x.y", "-x.y"},
        {"x.-y", "x.-y"},
        {"x..y", "x..y"},
        {"ms python.python", "ms python.python"},
        {"caf\u00e9.tools", "caf\u00e9.tools"},
        {"\u00c9cole.tools", "\u00e9cole.tools"},
        {"publisher.name/../../x", "publisher.name/../../x"},
        {"--install-extension.x", "--install-extension.x"},
    };
    for (const auto& c : cases) {
        try {
            EditorExtension::validateIdentifier(Editor::vscode, QString::fromUtf8(c.text));
            // ADD_FAILURE instead of FAIL lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const DeveloperError& error) {
            EXPECT_EQ(error.kind, DeveloperError::Case::invalid);
            EXPECT_EQ(error.sentence, sentenceFor(QString::fromUtf8(c.shown))) << c.text;
            EXPECT_EQ(error.description(), error.sentence);
            EXPECT_EQ(userMessage(error), error.sentence);
        }
    }
}

// Catching std::exception shows that userMessage gives the same sentence through the base type,
// even for a null QString.
TEST(EditorExtensionValidate, EmptyTextSentenceHasTheQuotesAroundNothing)
{
    try {
        EditorExtension::validateIdentifier(Editor::cursor, QString());
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_EQ(userMessage(error),
                  QStringLiteral("“” isn't an extension ID. Use publisher.name, such as ms-python.python."));
    }
}

} // namespace
