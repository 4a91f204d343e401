#include "app/man_page.h"

#include "app/mode_table.h"

namespace tovik {

namespace {

// Text as roff shows it: a backslash and a hyphen escaped, and a line that
// would start with a control character kept as text.
std::string roff(std::string_view text) {
    std::string out;
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) out += "\\&";
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

}  // namespace

std::string manPage(std::string_view version) {
    std::string page;
    page += ".TH MERVEX 1 \"\" \"TOVIK Mervex " + std::string(version) + "\" \"Comandos do usuário\"\n";
    page += ".SH NOME\nmervex \\- editor de vídeos curtos na vertical\n";
    page += ".SH SINOPSE\n.B mervex\n.RI [ vídeo\\ ou\\ projeto ]\n.br\n.B mervex\n.I modo\n.RI [ argumentos ]\n";
    page += ".SH DESCRIÇÃO\n"
            "Sem modo, abre a janela do editor (com o vídeo ou o projeto dado).\n"
            "Com um modo, trabalha sem janela e termina com o resultado.\n"
            "Projetos são arquivos\n.I .darivuvazar\n(ou\n.IR .kadrel ).\n";
    // The usage text, line by line, as --help prints it.
    page += ".SH OPÇÕES\n.nf\n";
    for (const std::string& line : usageText()) page += roff(line) + "\n";
    page += ".fi\n";
    page += ".SH ARQUIVOS\n"
            ".TP\n.I /usr/share/tovik\\-mervex\nimagens da marca e redes neurais (pasta\n.IR ia ).\n"
            ".TP\n.I ~/.local/state/TOVIK Mervex/mervex.log\no registro do programa (em\n.B XDG_STATE_HOME\nquando definido).\n";
    return page;
}

}  // namespace tovik
