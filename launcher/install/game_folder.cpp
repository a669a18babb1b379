/*
 * Turns a title into a folder name and finds the folder of a game. A folder on record wins; the
 * title is used only when the store has none.
 */
#include "install/game_folder.h"

#include "core/paths.h"

#include <QString>

namespace cvn {
namespace {

bool unsafeInFolderName(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c);
}

QString capitalised(const QString& word)
{
    // A character outside the basic plane takes two UTF-16 units, and both must be upper-cased
    // together. The word must not be empty, which the caller checks.
    const qsizetype firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    return word.left(firstLength).toUpper() + word.mid(firstLength).toLower();
}

} // namespace

std::string defaultFolderName(std::string_view title)
{
    const QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    QString name;
    QString word;
    // Runs one step past the end so that the last word is added by the same branch as a word ended
    // by a space.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace()) {
            word += text.at(i);
        } else if (!word.isEmpty()) {
            name += capitalised(word);
            word.clear();
        }
    }
    // Dots are trimmed after the filter because it can expose one: "Night.?" becomes "Night." and
    // then "Night".
    name.removeIf(unsafeInFolderName);
    while (name.endsWith(u'.'))
        name.chop(1);
    return name.isEmpty() ? std::string("Game") : name.toStdString();
}

std::string gameFolder(const GameRecord& game, const InstallStore& installs, std::string_view installRoot)
{
    if (auto chosen = installs.folderOf(game.id))
        return *chosen;
    return joinNative(installRoot, defaultFolderName(game.title));
}

} // namespace cvn
