#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class VYTrackData;

// Adds the fields every tracking record carries (game, launcher and device facts) to
// object and sets out to its compact JSON text; 0, or -1 (out empty) when that text
// is empty.
int getTrackPostBody(QString &out, QJsonObject &object);

// Serialises tracking records on the caller's thread and hands each one to the
// companion-process link as message 1017. Not a thread despite its name.
class VYTrackReportThread
{
public:
    static constexpr int kTrackMessageType = 1017;
    static constexpr const char *kDefaultGameVersion = "1.0.0.0";

    static VYTrackReportThread *instance();

    // Takes ownership of data whatever happens; callable from any thread.
    void pushReportTrackData(VYTrackData *data);

    // The installed game version belongs to the game layer, which registers where it
    // is read from; without a source the records carry the default version.
    using GameVersionSource = QString (*)();
    static void setGameVersionSource(GameVersionSource source);
    static QString gameVersion();

    // Test seam: when set, each record's final bytes go to the sink in place of the
    // companion-process link.
    using TrackSink = void (*)(int type, int param, const QByteArray &payload);
    static void setTrackSink(TrackSink sink);

private:
    template <typename> friend class VYSingleton;
    VYTrackReportThread() = default;
};
