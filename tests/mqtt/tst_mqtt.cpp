// What the logger tells an MQTT broker, without a broker: topics and payloads on golden frames,
// the broker's address as given, and the journal the measurements wait in.

#include "mqtt/broker_address.h"
#ifdef CORVANTELIS_MQTT
#include "mqtt/broker_link.h"
#endif
#include "mqtt/journal.h"
#include "mqtt/messages.h"
#include "record/measurement_row.h"

#include "helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using ptest::hex;

namespace {

const QByteArray kPreamble = hex("FF FF FF FF FF");
// Debian's, which python3-jsonschema installs into.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The golden instrument at polling address 1: command 0 (HART 5), 13 and 3 as it answers them.
struct Golden {
    QDateTime now{QDate(2026, 12, 8), QTime(19, 30, 5, 120), QTimeZone(3 * 3600)};
    field::FieldModel model{[this] { return now; }};
    Golden() {
        for (const auto& [command, frame] :
             {std::pair{0, ptest::kAnswer0Hart5}, {13, ptest::kAnswer13}, {3, ptest::kAnswer3}})
            model.takeAnswer(protocol::ReadAnswer::of(command, 1, true, kPreamble + frame));
    }
    const field::Instrument& in() const { return model.instrument(1); }
};

} // namespace

class MqttTest : public QObject {
    Q_OBJECT
private slots:
    void topics() {
        const mqtt::Topics topics(QStringLiteral("north/site+1"), QStringLiteral("box#2"));
        QCOMPARE(topics.status(), QByteArray("corvantelis/north_site_1/box_2/status"));
        QCOMPARE(topics.measurement(hex("26 06 12 34 56")),
                 QByteArray("corvantelis/north_site_1/box_2/instrument/2606123456/measurement"));
        QCOMPARE(mqtt::Topics::level(QString()), QStringLiteral("_"));
    }

    // Decoded from the golden frames by hand: 12.5 mA (41 48 00 00), PV 1.23456 kPa (unit 12,
    // 3F 9E 06 10), SV 23.5 °C (unit 32, 41 BC 00 00); TV and QV are "not used" (unit 250) with
    // a NaN (7F C0 00 00): null, which JSON can say, where "nan" is not JSON.
    void measurementOnGoldenFrames() {
        Golden golden;
        const QByteArray payload =
            mqtt::measurementPayload(42, golden.now, {1, false}, golden.in());
        QCOMPARE(payload,
                 QByteArray("{\"seq\":42,\"time\":\"2026-12-08T19:30:05.120+03:00\","
                            "\"pollingAddress\":1,\"longAddress\":\"2606123456\","
                            "\"loopCurrent\":{\"value\":12.5,\"unitCode\":39,\"unit\":\"mA\"},"
                            "\"pv\":{\"value\":1.23456,\"unitCode\":12,\"unit\":\"kPa\"},"
                            "\"sv\":{\"value\":23.5,\"unitCode\":32,\"unit\":\"\xC2\xB0"
                            "C\"},\"tv\":{\"value\":null,\"unitCode\":250,\"unit\":\"not used\"},"
                            "\"qv\":{\"value\":null,\"unitCode\":250,\"unit\":\"not used\"},"
                            "\"responseCode\":0,\"deviceStatus\":0,\"statusBits\":[]}"));
        QVERIFY(!QJsonDocument::fromJson(payload).isNull());
    }

    void identityAndState() {
        Golden golden;
        const QByteArray identity = mqtt::identityPayload(golden.in(), {1, false}, QString());
        const QJsonObject json = QJsonDocument::fromJson(identity).object();
        QCOMPARE(json.value("manufacturerCode").toInt(), 0x26);
        QCOMPARE(json.value("manufacturer").toString(), "Rosemount");
        QCOMPARE(json.value("deviceType").toInt(), 6);
        QCOMPARE(json.value("deviceId").toInt(), 0x123456);
        QCOMPARE(json.value("hartRevision").toInt(), 5);
        QCOMPARE(json.value("pollingAddress").toInt(), 1);
        QVERIFY(!json.contains("longTag")); // not read
        QCOMPARE(mqtt::statePayload(golden.in()), QByteArray("{\"answering\":true}"));
        // Silent since the first command 0 it left unanswered.
        golden.now = golden.now.addSecs(60);
        golden.model.takeAnswer(protocol::ReadAnswer::of(0, 1, false, {}));
        QCOMPARE(
            mqtt::statePayload(golden.in()),
            QByteArray("{\"answering\":false,\"silentSince\":\"") +
                record::isoTime(QDateTime::fromMSecsSinceEpoch(golden.now.toMSecsSinceEpoch())) +
                "\"}");
    }

    // A status bit set is said in words; a value that is not a number is null, not "nan".
    void statusWordsAndNotANumber() {
        Golden golden;
        QByteArray frame = ptest::kAnswer3;
        frame[9] = char(0x90);                    // device malfunction, more status available
        frame.replace(15, 4, hex("7F A0 00 00")); // PV: not a number
        frame.chop(1);
        golden.model.takeAnswer(
            protocol::ReadAnswer::of(3, 1, true, kPreamble + ptest::withCheck(frame)));
        const QJsonObject json =
            QJsonDocument::fromJson(
                mqtt::measurementPayload(1, golden.now, {1, false}, golden.in()))
                .object();
        QCOMPARE(json.value("deviceStatus").toInt(), 0x90);
        QCOMPARE(json.value("statusBits").toArray().size(), 2);
        QCOMPARE(json.value("statusBits").toArray().at(0).toString(), "device malfunction");
        QVERIFY(json.value("pv").toObject().value("value").isNull());
    }

    // Every kind of message as the documented schema has it (checked by python3-jsonschema).
    void payloadsMatchTheSchema() {
        QProcess probe;
        probe.start(kPython, {"-c", "import jsonschema"});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            QSKIP("python3-jsonschema is not installed");
        Golden golden;
        QByteArrayList payloads{
            mqtt::measurementPayload(7, golden.now, {1, false}, golden.in()),
            mqtt::identityPayload(golden.in(), {3, true}, QStringLiteral("Wireless transmitter")),
            mqtt::statePayload(golden.in()),
            mqtt::statusPayload(true, golden.now, "1.03", "hartip://10.0.0.5"),
            mqtt::lastWillPayload("1.03", "/dev/ttyUSB0")};
        golden.model.takeAnswer(protocol::ReadAnswer::of(0, 1, false, {}));
        payloads << mqtt::statePayload(golden.in());
        const QString script = QStringLiteral(
            "import json,sys,jsonschema\n"
            "schema=json.load(open(sys.argv[1]))\n"
            "for line in sys.stdin: jsonschema.validate(json.loads(line), schema)\n");
        QProcess check;
        check.start(kPython, {"-c", script, QStringLiteral(CORVANTELIS_MQTT_SCHEMA)});
        check.write(payloads.join('\n') + '\n');
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
        // And one the schema must refuse: a value without its unit.
        QProcess refuse;
        refuse.start(kPython, {"-c", script, QStringLiteral(CORVANTELIS_MQTT_SCHEMA)});
        refuse.write(
            "{\"seq\":1,\"time\":\"2026-12-08T19:30:05.120+03:00\",\"pv\":{\"value\":1}}\n");
        refuse.closeWriteChannel();
        QVERIFY(refuse.waitForFinished(20000));
        QVERIFY(refuse.exitCode() != 0);
    }

#ifdef CORVANTELIS_MQTT
    // A broker that takes the connection and never answers it: the try ends at its time limit,
    // said as such, and the next try follows by itself.
    void silentBrokerTimesOut() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        int accepted = 0;
        QList<QTcpSocket*> kept;
        connect(&silent, &QTcpServer::newConnection, &silent, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection()) {
                ++accepted;
                kept << socket; // held open, never answered
            }
        });
        mqtt::BrokerLink::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = silent.serverPort();
        settings.clientId = QStringLiteral("corvantelis-test");
        settings.connectTimeoutMs = 500;
        settings.retryMs = 100;
        mqtt::BrokerLink link(settings);
        QSignalSpy failed(&link, &mqtt::BrokerLink::disconnected);
        link.open();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
        QCOMPARE(failed.first().at(0).value<mqtt::BrokerLink::Failure>(),
                 mqtt::BrokerLink::Failure::NoAnswer);
        QVERIFY(!link.isConnected());
        QCOMPARE(link.publish("t", "p", false), -1);
        QTRY_VERIFY_WITH_TIMEOUT(accepted >= 2, 3000); // tried again
        link.close();
        qDeleteAll(kept);
    }

    // Nobody listens: said as no connection, with the system's words, and tried again.
    void nobodyListening() {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        mqtt::BrokerLink::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.retryMs = 100;
        mqtt::BrokerLink link(settings);
        QSignalSpy failed(&link, &mqtt::BrokerLink::disconnected);
        link.open();
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 2, 3000);
        QCOMPARE(failed.first().at(0).value<mqtt::BrokerLink::Failure>(),
                 mqtt::BrokerLink::Failure::Unreachable);
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        link.close();
    }
#endif

    void brokerAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::addColumn<int>("problem");
        using P = mqtt::AddressProblem;
        QTest::newRow("plain") << "mqtt://broker.plant"
                               << "mqtt://broker.plant:1883" << int(P::None);
        QTest::newRow("TLS") << "mqtts://10.0.0.5"
                             << "mqtts://10.0.0.5:8883" << int(P::None);
        QTest::newRow("port") << "mqtt://[::1]:1884/"
                              << "mqtt://[::1]:1884" << int(P::None);
        QTest::newRow("http") << "http://broker"
                              << "" << int(P::Scheme);
        QTest::newRow("password") << "mqtt://ops:secret@broker"
                                  << "" << int(P::Credentials);
        QTest::newRow("bad port") << "mqtt://broker:99999"
                                  << "" << int(P::Port);
        QTest::newRow("a path") << "mqtt://broker/x"
                                << "" << int(P::Extra);
    }
    void brokerAddress() {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QFETCH(int, problem);
        mqtt::AddressProblem found = mqtt::AddressProblem::None;
        const std::optional<mqtt::BrokerAddress> address = mqtt::parseBrokerAddress(url, &found);
        QCOMPARE(int(found), problem);
        QCOMPARE(address ? address->text() : QString(), shown);
    }

    // In order, acknowledged out of order, and what was not acknowledged waits again after a
    // restart with the sequence going on.
    void journalKeepsOrderAcrossRestarts() {
        QTemporaryDir dir;
        const QString path = dir.filePath("mqtt/box.journal");
        {
            mqtt::Journal journal(path, 1 << 20);
            QVERIFY(journal.isOpen());
            for (int k = 1; k <= 5; ++k)
                journal.append("t", QByteArray::number(k));
            journal.acknowledge(2);
            journal.acknowledge(1);
            journal.acknowledge(4); // 3 still waits: 4 stays until it goes
            QCOMPARE(journal.waitingCount(), 3);
        }
        // Cut short while writing: the last record is half there.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(hex("4D 00 00 00 00 00 00 00 09 00 00"));
        file.close();
        mqtt::Journal reopened(path, 1 << 20);
        QCOMPARE(reopened.waitingCount(), 3);
        QCOMPARE(reopened.waitingFrom(0)->payload, QByteArray("3"));
        QCOMPARE(reopened.waitingFrom(4)->sequence, 4u);
        QCOMPARE(reopened.nextSequence(), 6u);
        reopened.append("t", "6");
        QCOMPARE(reopened.waitingFrom(6)->payload, QByteArray("6"));
        for (const quint64 sequence : {3u, 4u, 5u, 6u})
            reopened.acknowledge(sequence);
        QCOMPARE(reopened.waitingCount(), 0);
        QVERIFY(QFileInfo(path).size() < 64); // nothing waits: the file starts afresh
        QCOMPARE(mqtt::Journal(path, 1 << 20).nextSequence(), 7u);
    }

    // Bounded: beyond it the oldest go, counted, and they do not come back after a restart; the
    // file, rewritten with only what waits, does not grow with what went.
    void journalBounded() {
        QTemporaryDir dir;
        const QString path = dir.filePath("box.journal");
        constexpr int kCount = 50000; // some 7 MB written in all
        const auto payload = [](int k) { return QByteArray::number(k).leftJustified(100, 'x'); };
        {
            mqtt::Journal journal(path, 10 * 1024);
            for (int k = 1; k <= kCount; ++k)
                journal.append("corvantelis/t", payload(k));
            QVERIFY(journal.waitingBytes() <= 10 * 1024);
            QCOMPARE(quint64(journal.waitingCount()) + journal.dropped(), quint64(kCount));
            QCOMPARE(journal.waitingFrom(0)->sequence, journal.dropped() + 1);
            QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024 + 64 * 1024);
        }
        mqtt::Journal reopened(path, 10 * 1024);
        const std::optional<mqtt::Journal::Message> oldest = reopened.waitingFrom(0);
        QVERIFY(oldest);
        QCOMPARE(oldest->payload, payload(int(oldest->sequence)));
        QCOMPARE(reopened.waitingFrom(kCount)->payload, payload(kCount));
        QCOMPARE(quint64(reopened.waitingCount()), kCount - oldest->sequence + 1);
    }
};

QTEST_GUILESS_MAIN(MqttTest)
#include "tst_mqtt.moc"
