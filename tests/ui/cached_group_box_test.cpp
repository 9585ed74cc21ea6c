/*
 * Checks that a CachedGroupBox on a styled panel paints the same pixels as a plain QGroupBox under
 * the same style sheet. It is checked both on its first paint and on a repaint, after each change
 * to title, enabled state, font and size. Each data row picks a sheet: none, so the style's own
 * drawing; a framed one with a title background; or a transparent one. Two identical Panels are
 * built, every change is applied to both, and the grabbed images are compared with a small
 * per-channel tolerance.
 */
#include "ui/cached_group_box.h"

#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>

namespace nimbra {

namespace {

// Gives the box a border, rounded corners and a title drawn in the margin on its own background,
// so frame and title drawing are both compared.
constexpr const char* kFramedSheet =
    "QGroupBox { border: 1px solid rgb(120,120,120); border-radius: 3px; margin-top: 10px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 6px; color: rgb(255,50,50); background: "
    "rgb(211,211,211); }";
// With a transparent box the panel's Window colour shows through, so every pixel the box leaves
// undrawn must still match the plain panel.
constexpr const char* kTransparentSheet =
    "QGroupBox { background: transparent; } "
    "QGroupBox::title { color: rgb(255,50,50); background: rgb(222,222,222); }";

// A panel with a group box on it, as the views place theirs.
struct Panel {
    // The panel becomes the box's parent, so the box is deleted with it. Auto-fill with a
    // non-default Window colour gives a backdrop against which any stray opaque fill by the box
    // would differ.
    explicit Panel(QGroupBox* box, const QString& sheet) : group(box) {
        panel.setStyleSheet(sheet);
        panel.setAutoFillBackground(true);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, QColor(200, 205, 210));
        panel.setPalette(palette);
        panel.resize(220, 140);
        // Parented after the sheet is set, so the box takes the sheet from the panel as a child
        // widget.
        group->setParent(&panel);
        group->setGeometry(10, 8, 200, 120);
    }
    // grab() renders the panel and its children afresh on each call, so calling it twice exercises
    // a second paint.
    QImage Shown() { return panel.grab().toImage(); }

    QWidget panel;
    QGroupBox* group;
};

// Blending the antialiased frame and title into a copy first, and the copy onto the panel, may round
// an edge pixel differently from blending them onto the panel at once: by a step or two, no more.
bool Alike(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size()) return false;
    // Both images are converted to one format so pixel() returns comparable ARGB values whatever
    // format grab() produced.
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A channel may differ by at most 3: 120 against 123 passes, 120 against 124 fails.
            if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                std::abs(qBlue(p) - qBlue(q)) > 3 || std::abs(qAlpha(p) - qAlpha(q)) > 3)
                return false;
        }
    }
    return true;
}

}  // namespace

class CachedGroupBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void looksAsAGroupBoxDrawnEachTimeAndFollowsItsChanges_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("the style's own") << QString();
        QTest::newRow("framed, with a title background") << QString(kFramedSheet);
        QTest::newRow("transparent") << QString(kTransparentSheet);
    }
    void looksAsAGroupBoxDrawnEachTimeAndFollowsItsChanges() {
        QFETCH(QString, sheet);
        Panel plain(new QGroupBox(" Data "), sheet);
        Panel cached(new CachedGroupBox(" Data "), sheet);
        // The first change does nothing, so the untouched box is checked first. Changes
        // accumulate, so the last step shows a disabled box with the new title and font at the new
        // size.
        const std::function<void(QGroupBox&)> changes[] = {
            [](QGroupBox&) {},
            [](QGroupBox& box) { box.setTitle(" Function "); },
            [](QGroupBox& box) { box.setEnabled(false); },
            [](QGroupBox& box) { box.setFont(QFont("DejaVu Sans", 14)); },
            [](QGroupBox& box) { box.resize(150, 90); },
        };
        int step = 0;
        for (const auto& change : changes) {
            change(*plain.group);
            change(*cached.group);
            // The plain box is grabbed once per step as the reference for both looks at the cached
            // one.
            const QImage expected = plain.Shown();
            // Shown twice: the second time from the copy.
            for (int look = 0; look < 2; ++look)
                QVERIFY2(Alike(cached.Shown(), expected), qPrintable(QString("change %1").arg(step)));
            ++step;
        }
    }
};

}  // namespace nimbra

QTEST_MAIN(nimbra::CachedGroupBoxTest)
#include "cached_group_box_test.moc"
