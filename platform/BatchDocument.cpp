#include "platform/BatchDocument.h"

#include "platform/KestleError.h"
#include "platform/LocalText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

[[noreturn]] void Raise(const std::string& reason) {
    throw KestleError(reason);
}

std::string Quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

std::string Text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        Raise(Quoted(key) + " is missing or not a text");
    return ToLocalText(value.toString());
}

double Number(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        Raise(Quoted(key) + " is missing or not a number");
    return value.toDouble();
}

QJsonArray List(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        Raise(Quoted(key) + " is missing or not a list");
    return value.toArray();
}

QJsonObject Entry(const QJsonArray& list, qsizetype index, const std::string& what) {
    if (!list.at(index).isObject())
        Raise(what + " is not an object");
    return list.at(index).toObject();
}

TBatchDocumentCandidate ReadCandidate(const QJsonObject& object, const std::string& what) {
    try {
        TBatchDocumentCandidate candidate;
        candidate.Name = Text(object, "name");
        candidate.Address = Text(object, "address");
        const QJsonArray runs = List(object, "runs");
        for (qsizetype run = 0; run < runs.size(); ++run)
            candidate.RunMilliseconds.push_back(
                Number(Entry(runs, run, "run " + std::to_string(run + 1)), "milliseconds"));
        const QJsonValue validation = object.value(QLatin1String("validation"));
        if (validation.isString())
            candidate.Validation = ToLocalText(validation.toString());
        else if (!validation.isNull())
            Raise("\"validation\" is missing or neither a text nor null");
        return candidate;
    } catch (const KestleError& error) {
        Raise(what + ": " + error.what());
    }
}

} // namespace

TBatchDocument ReadBatchDocument(std::string_view content) {
    if (content.size() > LargestBatchDocument)
        Raise("it is larger than " + std::to_string(LargestBatchDocument / 1024) +
              " KiB, which no batch document is");
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray(content.data(), static_cast<qsizetype>(content.size())), &error);
    if (error.error != QJsonParseError::NoError)
        Raise("it is no JSON: " + error.errorString().toStdString() + " at byte " +
              std::to_string(error.offset));
    if (!json.isObject())
        Raise("it holds no JSON object");
    const QJsonObject object = json.object();
    TBatchDocument document;
    document.Format = Number(object, "format");
    document.Run = Text(object, "run");
    document.Date = Text(object, "date");
    document.Time = Text(object, "time");
    document.Program = Text(object, "program");
    document.Version = Text(object, "version");
    document.Build = Text(object, "build");
    document.Os = Text(object, "os");
    document.Cpu = Text(object, "cpu");
    document.Features = Text(object, "features");
    document.Placement = Text(object, "placement");
    const QJsonArray candidates = List(object, "candidates");
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        const std::string what = "candidate " + std::to_string(index + 1);
        document.Candidates.push_back(ReadCandidate(Entry(candidates, index, what), what));
    }
    return document;
}
