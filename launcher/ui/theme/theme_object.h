#pragma once
// The theme as QML reads it (the singleton `Theme`): the palette, the font families
// and the icon glyphs by role. Constant for the life of the process.

#include "ui/theme/palette.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace cvn {

QColor toQColor(palette::Argb colour);

// The face paths are shown in (see ThemeObject::pathFontFamily).
QString pathFontFamily();

class ThemeObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor accent MEMBER m_accent CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER m_onAccent CONSTANT)
    Q_PROPERTY(QColor accentHover MEMBER m_accentHover CONSTANT)
    Q_PROPERTY(QColor danger MEMBER m_danger CONSTANT)
    Q_PROPERTY(QColor page MEMBER m_page CONSTANT)
    Q_PROPERTY(QColor rail MEMBER m_rail CONSTANT)
    Q_PROPERTY(QColor card MEMBER m_card CONSTANT)
    Q_PROPERTY(QColor raised MEMBER m_raised CONSTANT)
    Q_PROPERTY(QColor popover MEMBER m_popover CONSTANT)
    Q_PROPERTY(QColor hairline MEMBER m_hairline CONSTANT)
    Q_PROPERTY(QColor hairlineStrong MEMBER m_hairlineStrong CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER m_textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER m_textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER m_textMuted CONSTANT)
    Q_PROPERTY(QColor success MEMBER m_success CONSTANT)
    Q_PROPERTY(QColor lightFace MEMBER m_lightFace CONSTANT)
    Q_PROPERTY(QColor onLight MEMBER m_onLight CONSTANT)
    Q_PROPERTY(QColor barrier MEMBER m_barrier CONSTANT)
    Q_PROPERTY(QColor alertBarrier MEMBER m_alertBarrier CONSTANT)
    Q_PROPERTY(QColor pillFace MEMBER m_pillFace CONSTANT)
    Q_PROPERTY(QColor fieldFace MEMBER m_fieldFace CONSTANT)
    Q_PROPERTY(QColor toastFace MEMBER m_toastFace CONSTANT)
    Q_PROPERTY(QColor shade MEMBER m_shade CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily CONSTANT)
    // Paths: "Consolas", or this system's fixed-pitch face where Consolas is absent.
    Q_PROPERTY(QString pathFontFamily MEMBER m_pathFontFamily CONSTANT)
    Q_PROPERTY(QString iconFamily MEMBER m_iconFamily CONSTANT)
    Q_PROPERTY(QString iconBoldFamily MEMBER m_iconBoldFamily CONSTANT)
    Q_PROPERTY(QString iconFillFamily MEMBER m_iconFillFamily CONSTANT)
    Q_PROPERTY(int canvasWidth MEMBER m_canvasWidth CONSTANT)
    Q_PROPERTY(int canvasHeight MEMBER m_canvasHeight CONSTANT)
public:
    explicit ThemeObject(QObject* parent = nullptr);

    // The icon font's character for a role ("bell", "gear", …); empty for an unknown role.
    Q_INVOKABLE QString glyph(const QString& role) const;
    // A palette colour with another alpha (0-255).
    Q_INVOKABLE QColor alpha(const QColor& colour, int alpha) const;

private:
    QColor m_accent = toQColor(palette::kAccent);
    QColor m_onAccent = toQColor(palette::kOnAccent);
    QColor m_accentHover = toQColor(palette::kAccentHover);
    QColor m_danger = toQColor(palette::kDanger);
    QColor m_page = toQColor(palette::kPage);
    QColor m_rail = toQColor(palette::kRail);
    QColor m_card = toQColor(palette::kCard);
    QColor m_raised = toQColor(palette::kRaised);
    QColor m_popover = toQColor(palette::kPopover);
    QColor m_hairline = toQColor(palette::kHairline);
    QColor m_hairlineStrong = toQColor(palette::kHairlineStrong);
    QColor m_textPrimary = toQColor(palette::kTextPrimary);
    QColor m_textSecondary = toQColor(palette::kTextSecondary);
    QColor m_textMuted = toQColor(palette::kTextMuted);
    QColor m_success = toQColor(palette::kSuccess);
    QColor m_lightFace = toQColor(palette::kLightFace);
    QColor m_onLight = toQColor(palette::kOnLight);
    QColor m_barrier = toQColor(palette::kBarrier);
    QColor m_alertBarrier = toQColor(palette::kAlertBarrier);
    QColor m_pillFace = toQColor(palette::kPillFace);
    QColor m_fieldFace = toQColor(palette::kFieldFace);
    QColor m_toastFace = toQColor(palette::kToastFace);
    QColor m_shade = toQColor(palette::kShade);
    QString m_fontFamily = QStringLiteral("Jost");
    QString m_pathFontFamily = pathFontFamily();
    QString m_iconFamily = QStringLiteral("Phosphor");
    QString m_iconBoldFamily = QStringLiteral("Phosphor-Bold");
    QString m_iconFillFamily = QStringLiteral("Phosphor-Fill");
    int m_canvasWidth = 1280;
    int m_canvasHeight = 800;
};

// Loads the bundled Jost and icon fonts into the application; false when one is missing.
bool loadBundledFonts();

} // namespace cvn
