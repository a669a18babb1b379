/*
 * Turns the palette's packed colours into QColor values and gives QML its icon characters and
 * colours with changed alpha. ThemeObject's members are filled by their initialisers at
 * construction, through toQColor and pathFontFamily, while glyph searches a table shared by every
 * instance. The font queries and loadBundledFonts need the QGuiApplication to exist first.
 */
#include "ui/theme/theme_object.h"

#include <QFontDatabase>
#include <QHash>

namespace cvn {
namespace {

// Code points of the icon font (the same in its regular, bold and filled styles).
const QHash<QString, char16_t>& glyphTable()
{
    // Built on the first call and kept for the process, so later lookups only search it.
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("games"), 0xe26e},         // game controller
        {QStringLiteral("gear"), 0xe270},
        {QStringLiteral("sign-out"), 0xe42a},
        {QStringLiteral("bell"), 0xe0ce},
        {QStringLiteral("user"), 0xe4c2},
        {QStringLiteral("download"), 0xe20c},
        {QStringLiteral("minimize"), 0xe32a},
        {QStringLiteral("close"), 0xe4f6},
        {QStringLiteral("lock"), 0xe2fa},
        {QStringLiteral("prohibit"), 0xe3de},
        {QStringLiteral("clock"), 0xe19a},
        {QStringLiteral("wrench"), 0xe5d4},
        {QStringLiteral("check"), 0xe182},
        {QStringLiteral("warning"), 0xe4e0},
        {QStringLiteral("wifi-slash"), 0xe4f2},
        {QStringLiteral("refresh"), 0xe036},
        {QStringLiteral("link"), 0xe2e2},
        {QStringLiteral("users"), 0xe4d6},
        {QStringLiteral("envelope"), 0xe218},
        {QStringLiteral("discord"), 0xe61a},
        {QStringLiteral("globe"), 0xe288},
        {QStringLiteral("offline"), 0xe1b6},       // cloud with a slash
        {QStringLiteral("play"), 0xe3d0},
        {QStringLiteral("pause"), 0xe39e},
        {QStringLiteral("trash"), 0xe4a6},
        {QStringLiteral("folder"), 0xe24a},
        {QStringLiteral("arrow-left"), 0xe058},
        {QStringLiteral("trophy"), 0xe67e},
        {QStringLiteral("target"), 0xe47c},
        {QStringLiteral("gift"), 0xe276},
        {QStringLiteral("caret-down"), 0xe136},
    };
    return table;
}

} // namespace

QColor toQColor(palette::Argb colour)
{
    // fromRgba keeps the top byte as alpha, where the QColor(QRgb) constructor would make the
    // colour opaque: kBarrier stays at alpha 189.
    return QColor::fromRgba(colour);
}

QString pathFontFamily()
{
    const QString consolas = QStringLiteral("Consolas");
    return QFontDatabase::hasFamily(consolas) ? consolas : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

ThemeObject::ThemeObject(QObject* parent) : QObject(parent) {}

QString ThemeObject::glyph(const QString& role) const
{
    const auto found = glyphTable().find(role);
    // Every code point in the table lies below 0x10000, so one QChar holds it: "bell" gives the
    // single character 0xe0ce.
    return found == glyphTable().end() ? QString() : QString(QChar(*found));
}

QColor ThemeObject::alpha(const QColor& colour, int alpha) const
{
    QColor out = colour;
    out.setAlpha(alpha);
    return out;
}

bool loadBundledFonts()
{
    // addApplicationFont stands before "&& all", so one failed file does not keep the later ones
    // from loading; the result still ends up false.
    bool all = true;
    for (const char* file : {":/assets/fonts/Jost-Regular.ttf", ":/assets/fonts/Jost-Medium.ttf",
                             ":/assets/fonts/Jost-Bold.ttf", ":/assets/icons/Phosphor.ttf",
                             ":/assets/icons/Phosphor-Bold.ttf", ":/assets/icons/Phosphor-Fill.ttf"})
        all = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && all;
    return all;
}

} // namespace cvn
