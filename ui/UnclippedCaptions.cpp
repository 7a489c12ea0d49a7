#include "UnclippedCaptions.h"

#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>

namespace {
class CaptionStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    // The caption stays centred where the style puts it; the button's own painter still
    // keeps it inside the button.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole) const override {
        QProxyStyle::drawItemText(painter, rect, flags | Qt::TextDontClip, palette, enabled, text,
                                  textRole);
    }
};
} // namespace

void LetCaptionsUseMargins(QWidget* owner, std::initializer_list<QPushButton*> buttons) {
    // Built on the application's style by name, so "-style" and the platform's choice hold.
    auto* style = new CaptionStyle(QApplication::style()->name());
    style->setParent(owner);
    for (QPushButton* button : buttons)
        button->setStyle(style);
}
