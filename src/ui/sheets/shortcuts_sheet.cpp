// The list of keyboard shortcuts: a fixed reference for the user. The keys
// themselves are handled by the keyboard map and the menus; the user tests
// keep this list and those bindings in step.
#include "ui/kit/brand.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

namespace atalhos {

// Builds the sheet that lists the keyboard shortcuts from a constant table of key and description
// pairs. makeShortcutsSheet walks the table once and turns each entry into two labels on one grid
// row, keys on the left and meaning on the right, then adds a closing hint and the footer. Nothing
// here binds a key, so changing an entry changes only what the user reads.
struct Entrada {
    const char* teclas;  // alternatives two spaces apart
    const char* descricao;
};

// Table order is display order, since the row number simply counts up from 0. The text is read
// back with fromUtf8, so accents and arrows need this source saved as UTF-8.
constexpr Entrada kAtalhos[] = {
    {"Espaço", "Tocar / pausar"},
    {"J  K  L", "Voltar / pausar / avançar (cada toque acelera)"},
    {"←  →", "Um quadro (com Shift, 1 segundo)"},
    {"↑  ↓", "Corte anterior / seguinte"},
    {"I  O", "Marcar entrada / saída de um intervalo"},
    {"Delete", "Apagar o que está selecionado"},
    {"M", "Pôr ou tirar um marcador na linha vermelha"},
    {",  .", "Marcador anterior / seguinte"},
    {"Shift+clique", "Somar ou tirar um item da seleção na timeline"},
    {"Ctrl+Shift+F  Esc", "Prévia grande / voltar"},
    {"Q  W", "Apagar do começo do trecho até a linha vermelha / dela até o fim do trecho"},
    {"Ctrl+W", "Fechar o projeto e voltar para a tela de projetos"},
    {"Ctrl+B", "Dividir o trecho na linha vermelha"},
    {"Ctrl+D", "Duplicar o trecho, texto ou forma selecionado"},
    {"T", "Texto novo na linha vermelha (já abre para digitar)"},
    {"Ctrl+C  Ctrl+V", "Copiar o texto, zoom ou mídia / colar no cursor"},
    {"Ctrl+Z  Ctrl+Shift+Z", "Desfazer / refazer"},
    {"Ctrl+-  Ctrl+=", "Afastar / aproximar a timeline (ou pinça no trackpad)"},
    {"Ctrl+O  Ctrl+I", "Abrir vídeo ou projeto / adicionar vídeo"},
    {"Ctrl+E", "Exportar"},
    {"Ctrl+Shift+S", "Salvar como"},
    {"Ctrl+Shift+R", "Gravar com teleprompter"},
    {"Ctrl+,", "Configurações (chave do Claude)"},
    {"Ctrl+/", "Esta lista"},
};

}  // namespace atalhos

QDialog* makeShortcutsSheet(QWidget* parent) {
    auto* sheet = new Folha("Atalhos do teclado", 520, parent);
    sheet->setObjectName("atalhos");
    sheet->titulo("Atalhos do teclado");

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(7);
    // Only the description column stretches, so the keys stay as narrow as their widest entry and
    // the descriptions take the remaining width.
    grid->setColumnStretch(1, 1);
    QFont mono = sistema(12.5, QFont::Bold);
    // Replaces just the family list; the size and bold weight from sistema stay. The style hint on
    // the next line guides the fallback when none of the families is installed.
    mono.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "monospace"});
    mono.setStyleHint(QFont::Monospace);
    int row = 0;
    for (const auto& [teclas, descricao] : atalhos::kAtalhos) {
        auto* keys = new QLabel(QString::fromUtf8(teclas), sheet);
        keys->setObjectName("teclas");
        keys->setFont(mono);
        keys->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
        auto* text = new QLabel(QString::fromUtf8(descricao), sheet);
        text->setObjectName("descricao");
        text->setWordWrap(true);
        text->setContentsMargins(0, 0, 4, 0);  // room for glyphs that reach past their advance
        text->setFont(sistema(13));
        text->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
        // A long description wraps onto a second line; top alignment keeps its keys level with the
        // first line instead of centred beside both.
        keys->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(keys, row, 0);
        grid->addWidget(text, row, 1);
        ++row;
    }
    sheet->coluna()->addLayout(grid);
    sheet->nota("Passe o mouse em qualquer botão do app para ver o que ele faz.");
    sheet->fecharNoRodape();
    return sheet;
}

}  // namespace tovik::ui
