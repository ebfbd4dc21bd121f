#include "platform/web/fields/pagefield.h"

#include <QJsonDocument>
#include <QVariantMap>

namespace velmora {

PageField PageField::FromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    PageField field;
    const QString kind = map.value(QStringLiteral("kind")).toString();
    if (kind != u"input" && kind != u"textarea" && kind != u"editable") return field;
    field.kind = kind;
    field.type = map.value(QStringLiteral("type")).toString().toLower();
    field.name = map.value(QStringLiteral("name")).toString();
    field.id = map.value(QStringLiteral("id")).toString();
    field.label = map.value(QStringLiteral("label")).toString();
    field.placeholder = map.value(QStringLiteral("placeholder")).toString();
    field.value = map.value(QStringLiteral("value")).toString();
    field.autocomplete = map.value(QStringLiteral("autocomplete")).toString();
    field.ariaLabel = map.value(QStringLiteral("ariaLabel")).toString();
    field.title = map.value(QStringLiteral("title")).toString();
    field.context = map.value(QStringLiteral("context")).toString();
    field.masked = map.value(QStringLiteral("masked")).toBool();
    field.byUser = map.value(QStringLiteral("byUser")).toBool();
    bool ok = false;
    const int max = map.value(QStringLiteral("maxLength")).toInt(&ok);
    field.maxLength = ok && max >= 0 ? max : -1;
    field.multiLine = map.value(QStringLiteral("multiLine")).toBool();
    const QVariantMap rect = map.value(QStringLiteral("rect")).toMap();
    field.rect = QRectF(rect.value(QStringLiteral("left")).toDouble(),
                        rect.value(QStringLiteral("top")).toDouble(),
                        rect.value(QStringLiteral("width")).toDouble(),
                        rect.value(QStringLiteral("height")).toDouble());
    return field;
}

PageField PageField::FromJson(const QString& json) {
    return FromVariant(QJsonDocument::fromJson(json.toUtf8()).toVariant());
}

}  // namespace velmora
