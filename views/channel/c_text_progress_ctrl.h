#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "ui/laid_out_texts.h"
#include "views/channel/text_progress_model.h"

namespace nimbra {

// A horizontal bar with one line of text over it: the filled part in the bar colour, the rest in the
// back colour, and the text changing colour where it crosses from one to the other. Setting the text or
// a colour does not repaint; SetPos repaints when the filled width moves by a pixel.
class CTextProgressCtrl : public QWidget {
    Q_OBJECT

  public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    void SetRange(std::int32_t lower, std::int32_t upper);
    // Returns the new position (the maximum when p is above it, unsigned), or -1 before the control has
    // a window.
    std::int32_t SetPos(std::int32_t position);
    std::int32_t OffsetPos(std::int32_t offset);
    std::int32_t StepIt();
    std::int32_t SetStep(std::int32_t step);
    std::int32_t Pos() const { return model_.Position(); }
    std::int32_t Maximum() const { return model_.Maximum(); }

    void SetText(const QString& text);
    QString Text() const { return text_; }
    // The window text: stores and repaints when it differs.
    void SetWindowText(const QString& text);
    void SetShowText(bool show);

    void SetBarColour(const QColor& colour) { barColour_ = colour; }
    void SetBackColour(const QColor& colour) { backColour_ = colour; }
    void SetTextBackColour(const QColor& colour) { textOnBackColour_ = colour; }
    void SetTextColour(const QColor& colour) { textOnBarColour_ = colour; }
    QColor BarColour() const { return barColour_; }
    QColor BackColour() const { return backColour_; }
    QColor TextBackColour() const { return textOnBackColour_; }
    QColor TextColour() const { return textOnBarColour_; }

    // Called after each paint; the channel view counts its repaints with it.
    void SetPaintedHook(std::function<void()> hook) { paintedHook_ = std::move(hook); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::int32_t Applied(TextProgressModel::PositionChange change);
    void Paint();

    TextProgressModel model_;
    QString text_;
    bool showText_ = true;
    QColor barColour_{200, 10, 10};
    QColor backColour_{255, 255, 255};
    QColor textOnBackColour_{200, 10, 10};
    QColor textOnBarColour_{255, 255, 255};
    std::function<void()> paintedHook_;
    // The text laid out once for both of its colours; a channel's value wanders over a few numbers.
    LaidOutTexts laidOut_{32};
};

}  // namespace nimbra
