#pragma once
// Views whose pictures must be rendered before they show, without blocking
// the window. `MotionThumb`: a still of one motion template in one theme,
// taken by the motion page on the motion line and kept for the run in a
// process-wide cache ("title-night" …), so a gallery fills at once the
// second time. `GaleriaQuadro`: a grid of look tiles whose thumbnails are
// the current video frame through each look's own filters.
#include "compose/filters.h"
#include "document/enums.h"
#include "editor/motions.h"
#include "platform/image/image.h"

#include <QImage>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace tovik::ui {

class MotionThumb : public QWidget {
    Q_OBJECT
public:
    MotionThumb(MotionTemplate kind, MotionTheme theme, QWidget* parent = nullptr);
    // Another template or theme: the still is taken again (or found cached).
    void setLook(MotionTemplate kind, MotionTheme theme);

    // Seconds into the sample at which each template's still is taken.
    static double moment(MotionTemplate kind);
    // The cache key: the stored values joined by a hyphen ("title-night").
    static std::string key(MotionTemplate kind, MotionTheme theme);
    // Stills of this run; only ever added to. Main thread only.
    static std::map<std::string, QImage>& cache();

    bool hasStill() const { return !image_.isNull(); }
    // Why the still could not be taken, the last time it was asked for
    // (empty while it is on its way or shown).
    const QString& failure() const { return failure_; }

    // Where the stills come from (the motion line); tests put in their own.
    using Taker = std::function<QCoro::Task<Motions::Still>(MotionTemplate, MotionTheme, double, int)>;
    static Taker& taker();
    QSize sizeHint() const override { return {54, 96}; }
    QSize minimumSizeHint() const override { return {20, 96}; }

signals:
    // The still could not be taken: the sentence says why.
    void failed(const QString& why);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    // Asks the motion line for the first still waiting, unless one is on its way.
    static void takeNext();
    MotionTemplate kind_;
    MotionTheme theme_;
    QImage image_;
    QString failure_;
};

class GaleriaQuadro : public QWidget {
    Q_OBJECT
public:
    struct Item {
        std::string id;
        std::string nome;
        std::optional<std::string> icone;
        // The look's filters for a frame of this size (width, height).
        std::function<std::vector<Composer::Filter>(int, int)> filtros = [](int, int) {
            return std::vector<Composer::Filter>{};
        };
    };
    struct Grupo {
        std::string nome;
        std::vector<Item> itens;
    };

    // An awaited still of the video (nothing when there is none).
    using Still = std::function<QCoro::Task<std::optional<Image>>()>;

    // `quadro` gives the current video frame (nothing when there is none);
    // `escolher` gets the id of a picked tile.
    GaleriaQuadro(std::vector<Grupo> grupos, std::string escolhido, std::function<std::optional<Image>()> quadro,
                  bool embutida, std::function<void(const std::string&)> escolher, QWidget* parent = nullptr);
    // The same over a still that is read off the main thread.
    GaleriaQuadro(std::vector<Grupo> grupos, std::string escolhido, Still quadro, bool embutida,
                  std::function<void(const std::string&)> escolher, QWidget* parent = nullptr);
    // New inputs: every thumbnail is made again, from an empty set.
    void setChave(const std::string& chave);
    const std::string& chave() const { return chave_; }
    void setEscolhido(const std::string& id);
    const std::string& escolhido() const { return escolhido_; }

    // The look of a tile: the centre square of `frame` through `filters`,
    // `side` pixels on a side.
    static Image amostra(const Image& frame, const std::vector<Composer::Filter>& filters, int side);
    bool hasThumbnail(const std::string& id) const { return miniaturas_.count(id) > 0; }
    int thumbnails() const { return int(miniaturas_.size()); }
    // Runs of thumbnails started so far (each show and each new key).
    int runs() const { return runs_; }

protected:
    // Thumbnails are made while the gallery is on screen, and forgotten
    // when it leaves it.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void render();
    void walk(int generation, Image frame);
    void refreshTiles();
    void refreshTile(const std::string& id);

    std::vector<Grupo> grupos_;
    std::string escolhido_;
    Still quadro_;
    bool embutida_;
    std::function<void(const std::string&)> escolher_;
    std::string chave_;
    std::map<std::string, QImage> miniaturas_;
    std::vector<std::pair<std::string, class CartaoDeGaleria*>> tiles_;
    std::vector<std::pair<std::string, QLabel*>> pictures_;
    int generation_ = 0;
    int runs_ = 0;
};

// The clip effects as a frame gallery's groups: "Nenhum" (id "") first,
// then each named group, every tile drawing its effect at full strength on
// the still (the library's effects tab and the clip's effect popover).
std::vector<GaleriaQuadro::Grupo> effectGalleryGroups();

}  // namespace tovik::ui
