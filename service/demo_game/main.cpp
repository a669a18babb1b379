// cvn-demo-game: the executable of every demo build. It takes the play session as the
// launcher hands it over, redeems it with the service as the game's server would, and
// shows the game's title, who is playing and whether the token was accepted, until it
// is closed (see demo_game_settings.h for where it finds what it needs).
//
// It prints one line on standard output once the answer is known, for tests and
// scripts:
//   cvn-demo-game: accepted game=<id> player=<display name>
//   cvn-demo-game: refused game=<id> (<reason>)
//   cvn-demo-game: not started (<what is missing>)
// The token and the server secret never appear in its output.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "demo_game/demo_game_settings.h"
#include "demo_game/session_redeemer.h"

namespace {

using namespace cvn::demo_game;

std::optional<std::string> environmentValue(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const QUrl kMainQml(QStringLiteral("qrc:/Cvn/DemoGame/Main.qml"));

void printOutcome(const QString& line)
{
    QTextStream out(stdout);
    out << "cvn-demo-game: " << line << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    // Read before Qt sees them: QGuiApplication takes "--session NAME" as its own
    // (desktop session management) and removes it, and that is how the launcher hands
    // the token over.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("cvn-demo-game"));

    auto read = readDemoGameSettings(arguments, environmentValue, fileText);

    QQmlApplicationEngine engine;
    if (const auto* problem = std::get_if<std::string>(&read)) {
        printOutcome(QStringLiteral("not started (%1)").arg(QString::fromStdString(*problem)));
        const bool exitAtOnce = std::find(arguments.begin(), arguments.end(), "--exit-after-redeem") != arguments.end();
        if (exitAtOnce)
            return 1;
        engine.setInitialProperties({{"problem", QString::fromStdString(*problem)}});
        engine.load(kMainQml);
        return engine.rootObjects().isEmpty() ? 1 : app.exec();
    }

    DemoGameSettings settings = std::get<DemoGameSettings>(std::move(read));
    const bool exitAfterRedeem = settings.exitAfterRedeem;
    const QString gameId = QString::fromStdString(settings.gameId);
    SessionRedeemer redeemer(std::move(settings));
    QObject::connect(&redeemer, &SessionRedeemer::settled, &app, [&] {
        if (redeemer.state() == QLatin1String("accepted"))
            printOutcome(QStringLiteral("accepted game=%1 player=%2").arg(gameId, redeemer.player()));
        else
            printOutcome(QStringLiteral("refused game=%1 (%2)").arg(gameId, redeemer.detail()));
        if (exitAfterRedeem)
            redeemer.finish();
    });
    QObject::connect(&redeemer, &SessionRedeemer::finished, &app, [&] {
        QGuiApplication::exit(redeemer.state() == QLatin1String("accepted") ? 0 : 1);
    });

    engine.setInitialProperties({{"session", QVariant::fromValue(static_cast<QObject*>(&redeemer))}});
    engine.load(kMainQml);
    if (engine.rootObjects().isEmpty())
        return 1;
    redeemer.redeem();
    return app.exec();
}
