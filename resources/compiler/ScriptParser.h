// Reads the statements of one preprocessed script into the resource table.
#pragma once

#include "ResourceTable.h"
#include "Tokens.h"

#include "user_dialog_template.h"

namespace rc {

class ScriptParser {
public:
    ScriptParser(const std::vector<Token>& tokens, const ExpressionReader& expressions, std::string scriptDir,
                 ResourceTable& table);
    void Run();

private:
    const Token& Peek(size_t ahead = 0) const;
    const Token& Next();
    void Expect(const char* punct, const char* what);
    bool SkipComma();
    bool AtBegin() const;
    bool AtEnd() const;
    // Whether a BEGIN ... END block has more before its END; a script that ends first is a fault.
    bool BlockGoesOn() const;
    void ExpectBegin(const char* what);
    uint32_t Number(const char* what);
    std::string Text(const char* what);
    ResId Id(const char* what);
    std::string FilePath(const Token& name) const;
    std::vector<uint8_t> ReadFile(const Token& name) const;
    [[noreturn]] void Fail(const Token& at, const std::string& reason) const;

    void StringTable();
    void Dialog(const ResId& name, bool extended);
    void Control(lum::DialogTemplateWriter& dialog, const Token& keyword);
    void Menu(const ResId& name, bool extended);
    uint16_t MenuOption(const Token& option, const char* what) const;
    void MenuItems(std::vector<uint8_t>& out, int depth);
    void MenuExItems(std::vector<uint8_t>& out, int depth);
    void Accelerators(const ResId& name);
    void Bitmap(const ResId& name);
    void IconOrCursor(const ResId& name, bool cursor);
    void RawData(const ResId& type, const ResId& name);
    void VersionInfo(const ResId& name);
    void SkipOptions();
    // Memory options, LANGUAGE, CHARACTERISTICS and VERSION before a block.
    void ResourceOptions();
    // "LANGUAGE primary, sublanguage" after its keyword, packed.
    uint16_t Language();

    const std::vector<Token>& m_tokens;
    const ExpressionReader& m_expr;
    std::string m_dir;
    ResourceTable& m_table;
    size_t m_pos { 0 };
    // The script's language from its last LANGUAGE statement, and that of
    // the resource being read (its own LANGUAGE option may differ).
    uint16_t m_language { kEnglishLanguage };
    uint16_t m_resourceLanguage { kEnglishLanguage };
};

} // namespace rc
