#include "services/signxmlimport.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/texthelpers.h"
#include "entries/signgrid.h"
#include "platform/settingsstore.h"
#include "services/signupmanage.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The columns the file's texts are stored in.
constexpr int kXmlNameBytes = 26;   // tb_Ath.name, as the entry form holds it
constexpr int kXmlRegNoChars = 20;  // tb_Ath.aNo
constexpr int kXmlIdChars = 20;     // tb_Ath.s, tb_TeamLD.s
constexpr int kXmlPhotoTypeChars = 5;
constexpr int kXmlBirthChars = 10;
constexpr int kXmlTeacherChars = 36;
constexpr int kXmlStaffNameChars = 32;
constexpr int kXmlStaffJobChars = 20;
constexpr int kXmlStaffTelChars = 25;

const QString kXmlStaffBlock = QStringLiteral("领队教练");
const QString kXmlStaffList = QStringLiteral("随队");
const QString kXmlMixedMark = QStringLiteral("(混)");

// One element of the document: its attributes in the order written, its own text and its
// children.
struct XmlElement {
    QString tag;
    QString name; // as written, with its prefix
    QList<std::pair<QString, QString>> attributes;
    QString text;
    int parent = -1;
    QList<int> children;

    QString first() const { return attributes.isEmpty() ? QString() : attributes.first().second; }
};

// Every element in document order (no recursion anywhere: the depth is the file's to choose).
struct XmlDocument {
    std::vector<XmlElement> elements;

    QList<int> children(int of, const QString &tag) const
    {
        QList<int> found;
        for (const int c : elements[size_t(of)].children)
            if (elements[size_t(c)].tag == tag)
                found.append(c);
        return found;
    }
    const XmlElement &at(int i) const { return elements[size_t(i)]; }
};

// Why a well-formed document is no entry table ("" when it is one). Every table the site serves
// grows from the skeleton the sign-up's creation uploads: the root r holding the team's block t,
// the staff block and the groups' blocks g (the site adds the team entries gs). A page a network
// puts in its place (a login page, an error page) or an empty answer holds none of them, and
// taking it would empty the team.
QString xmlEntryTableShape(const XmlDocument &doc)
{
    if (doc.elements.empty())
        return QStringLiteral("不是报名表（文件中没有元素）");
    const XmlElement &root = doc.at(0);
    if (root.tag != QStringLiteral("r")) {
        if (root.name == QStringLiteral("r"))
            return QStringLiteral("不是报名表（根元素 <r> 属于名称空间，报名表的不属于）");
        return QStringLiteral("不是报名表（根元素是 <%1>，报名表的根元素是 <r>）").arg(root.name.left(40));
    }
    for (const int c : root.children) {
        const QString &tag = doc.at(c).tag;
        if (tag == QStringLiteral("t") || tag == QStringLiteral("g") || tag == QStringLiteral("gs"))
            return {};
    }
    return QStringLiteral("不是报名表（根元素 <r> 中没有报名表的内容）");
}

// Why the file's text is not in the encoding its declaration names ("" when it is). A table
// written in UTF-8 but declared GBK reads as other characters throughout ("甲组" becomes
// "鐢茬粍"), and would be refused as naming a group the meet lacks.
QString xmlEncodingMismatch(const QByteArray &bytes, const QString &declared)
{
    using Encoding = QStringConverter::Encoding;
    // A byte-order mark of UTF-16 or UTF-32 tells the reader by itself.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return {};
    const std::optional<Encoding> named =
        declared.isEmpty() ? std::optional<Encoding>(Encoding::Utf8) : QStringConverter::encodingForName(declared.toLatin1().constData());
    if (named && *named != Encoding::Utf8 && *named != Encoding::Latin1 && *named != Encoding::System)
        return {};
    // A stateful decoder: a file cut off inside a character is told as cut off by the reader.
    QStringDecoder utf8(Encoding::Utf8);
    const QString text = utf8(bytes);
    const bool readsAsUtf8 = !utf8.hasError();
    if (named == Encoding::Utf8) {
        if (readsAsUtf8)
            return {};
        return declared.isEmpty() ? QStringLiteral("报名表的文字不是它声明的编码（未声明编码即为 UTF-8，文字却不是 UTF-8）")
                                  : QStringLiteral("报名表的文字不是它声明的编码（声明为 UTF-8，文字却不是 UTF-8）");
    }
    // Another encoding's text beyond ASCII is next to never valid UTF-8 as well; UTF-8 beyond
    // ASCII takes more bytes than characters.
    if (!readsAsUtf8 || text.size() == bytes.size())
        return {};
    return QStringLiteral("报名表的文字不是它声明的编码（声明为 %1，文字却是 UTF-8）").arg(declared.left(40));
}

QString xmlWithoutBlanks(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]"));
    // Most texts hold no blank: they are taken as they stand, without the expression.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c == QChar(0x3000); }))
        return text;
    return QString(text).remove(blanks);
}

// A staff member's display name gets a mark: into its brackets when it has them ("N(女)" and
// "医" give "N(女医)"), else in brackets of its own.
QString xmlMarked(const QString &name, const QString &mark)
{
    if (name.endsWith(QLatin1Char(')')))
        return name.left(name.size() - 1) + mark + QLatin1Char(')');
    return name + QLatin1Char('(') + mark + QLatin1Char(')');
}

void xmlAppendName(QString &field, const QString &name)
{
    if (!field.isEmpty())
        field += QStringLiteral("、");
    field += name;
}

// The photo of an element: its one p, else none.
QString xmlPhoto(const XmlDocument &doc, int a)
{
    const QList<int> photos = doc.children(a, QStringLiteral("p"));
    return photos.size() == 1 ? doc.at(photos.first()).text : QStringLiteral("");
}

// The staff block: its people with their jobs give the officials and the staff rows.
void xmlReadStaff(const XmlDocument &doc, int block, SignXmlFile &file)
{
    static const QStringList jobs{QStringLiteral("团长"), QStringLiteral("领队"), QStringLiteral("教练"), QStringLiteral("队医"),
                                  QStringLiteral("工作人员")};
    QList<SignBookStaff> staff;
    QString fields[3]; // TZ, Leader, coacher
    for (const int list : doc.children(block, QStringLiteral("s"))) {
        if (doc.at(list).first() != kXmlStaffList)
            continue;
        for (const int a : doc.children(list, QStringLiteral("a"))) {
            SignBookStaff person;
            person.pID = int(staff.size());
            QString name;
            bool woman = false;
            for (const auto &[key, raw] : doc.at(a).attributes) {
                const QString value = athleteFieldText(raw);
                if (key == QStringLiteral("v"))
                    name = value;
                else if (key == QStringLiteral("TS"))
                    woman = value == QStringLiteral("F");
                else if (key == QStringLiteral("t"))
                    person.Tel = value.left(kXmlStaffTelChars);
                else if (key == QStringLiteral("s"))
                    person.s = value.left(kXmlIdChars);
                else if (key == QStringLiteral("z"))
                    person.pt = value.left(kXmlPhotoTypeChars);
            }
            const QString shown = name + (woman ? QStringLiteral("(女)") : QString());
            person.pName = shown.left(kXmlStaffNameChars);
            person.p = xmlPhoto(doc, a);
            bool holds[5] = {};
            for (const int e : doc.children(a, QStringLiteral("e"))) {
                QString job = CleanText(doc.at(e).text, QString(), true, 2);
                if (const qsizetype bracket = job.indexOf(QLatin1Char('(')); bracket > 0)
                    job = job.left(bracket);
                if (const qsizetype k = jobs.indexOf(job); k >= 0)
                    holds[k] = true;
            }
            int held = 0;
            for (int k = 0; k < 5; ++k) {
                if (!holds[k])
                    continue;
                QString display = shown;
                if (++held > 1)
                    display = xmlMarked(display, QStringLiteral("兼"));
                if (k == 3)
                    display = xmlMarked(display, QStringLiteral("医"));
                else if (k == 4)
                    display = xmlMarked(display, QStringLiteral("工"));
                xmlAppendName(fields[std::min(k, 2)], display);
                xmlAppendName(person.pJob, jobs.at(k) + (held > 1 ? QStringLiteral("(兼)") : QString()));
            }
            person.pJob = person.pJob.left(kXmlStaffJobChars);
            staff.append(person);
        }
    }
    file.TZ = fields[0];
    file.Leader = fields[1];
    file.coacher = fields[2];
    file.staff = staff;
}

// An athlete's attributes in the order written: a mark given before the name is lost with it.
SignXmlAthlete xmlReadAthlete(const XmlDocument &doc, int a, const QDate &today)
{
    SignXmlAthlete athlete;
    athlete.idNumber = athlete.photoType = athlete.teacher = athlete.aNo = athlete.birth = QStringLiteral("");
    for (const auto &[key, raw] : doc.at(a).attributes) {
        const QString value = athleteFieldText(raw);
        if (key == QStringLiteral("v")) {
            athlete.name = value;
        } else if (key == QStringLiteral("TS")) {
            if (value == QStringLiteral("T"))
                athlete.name += TestEntrantMark;
            else if (value == QStringLiteral("S"))
                athlete.name += SpecialRecruitMark;
        } else if (key == QStringLiteral("xh")) {
            athlete.aNo = value.left(kXmlRegNoChars);
        } else if (key == QStringLiteral("s")) {
            athlete.idNumber = value.left(kXmlIdChars);
        } else if (key == QStringLiteral("z")) {
            athlete.photoType = value.left(kXmlPhotoTypeChars);
        } else if (key == QStringLiteral("b")) {
            // Read after the cleaning, which takes out a "/": "2010/5/3" stays digits.
            const auto date = value.isEmpty() ? std::nullopt : athleteBirthDate(value, today);
            athlete.birth = (date ? date->toString(QStringLiteral("yy.MM.dd")) : value).left(kXmlBirthChars);
        } else if (key == QStringLiteral("at")) {
            athlete.teacher = value.left(kXmlTeacherChars);
        }
    }
    athlete.photo = xmlPhoto(doc, a);
    for (const int e : doc.children(a, QStringLiteral("e")))
        athlete.events.append(doc.at(e).text.trimmed());
    return athlete;
}

// ---- The plan ----

struct XmlPlanner {
    const SignBookFamily &family;
    SignXmlRefusal *refusal;

    const GroupLimitRecord *group(const QString &name) const
    {
        // A block label is a group's name and a sex; the family's own group answers no name.
        return name.isEmpty() ? nullptr : family.blockGroup(name + QStringLiteral("男"));
    }
    bool missing(const QString &name) const
    {
        if (refusal)
            *refusal = SignXmlRefusal{name, true, QStringLiteral("运动会无【%1】这个组别").arg(name)};
        return false;
    }
    bool refuse(const QString &why) const
    {
        if (refusal)
            *refusal = SignXmlRefusal{QString(), false, why};
        return false;
    }
    int find(int gID, const QString &sex, const QString &name, bool teamOnly = false) const
    {
        for (int i = 0; i < family.source.events.size(); ++i) {
            const SignGridEvent &ev = family.source.events.at(i);
            if (ev.gID == gID && QStringView(ev.sex).left(1) == sex && ev.event == name && (!teamOnly || ev.team))
                return i;
        }
        return -1;
    }
    // The event an athlete's entry names: in the athlete's group, then without blanks, then among
    // the main group's events (a sub-group's athlete enters those under the main group).
    int findEntry(int gID, const QString &sex, const QString &name) const
    {
        const QString bare = xmlWithoutBlanks(name);
        for (const int in : {gID, family.source.limits.GgID})
            for (const QString &n : {name, bare})
                if (const int i = find(in, sex, n); i >= 0)
                    return i;
        return -1;
    }
    QString groupName(int gID) const
    {
        for (const GroupLimitRecord &r : family.source.limits.records)
            if (r.gID == gID)
                return r.gName;
        return QString();
    }
    SignBookEntrant teamEntrant(int gID, const QString &sex) const
    {
        SignBookEntrant t;
        t.gID = gID;
        t.groupName = groupName(gID);
        t.blockLabel = t.groupName + sex;
        t.sex = sex;
        t.teamRow = true;
        return t;
    }
};

// While a table is written, the copies its batch keeps to be undone alone stay in memory:
// otherwise each nested batch writes them to a temporary file first. A setting only: one that
// cannot be changed leaves the table slower, never failed. The setting is put back afterwards.
class TempStoreInMemory
{
public:
    explicit TempStoreInMemory(DataAccess &da) : m_da(da)
    {
        const auto store = queryRows(m_da, QStringLiteral("PRAGMA temp_store"));
        if (!store || store->isEmpty() || store->first().isEmpty())
            return;
        const qint64 old = store->first().first().toLongLong();
        if (old != 2 && queryRows(m_da, QStringLiteral("PRAGMA temp_store=MEMORY")))
            m_old = old;
    }
    ~TempStoreInMemory()
    {
        if (m_old)
            queryRows(m_da, QStringLiteral("PRAGMA temp_store=%1").arg(*m_old));
    }
    TempStoreInMemory(const TempStoreInMemory &) = delete;
    TempStoreInMemory &operator=(const TempStoreInMemory &) = delete;

private:
    DataAccess &m_da;
    std::optional<qint64> m_old;
};

} // namespace

QString JoinNames(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral(" +"));
    return text.trimmed().replace(blanks, QStringLiteral("、"));
}

SignXmlCaps readSignXmlCaps(SettingsStore *settings)
{
    SignXmlCaps caps;
    if (!settings)
        return caps;
    const auto read = [&](const QString &name, qint64 &value) {
        bool ok = false;
        const qint64 stored = settings->appSetting(name).toLongLong(&ok);
        if (ok && stored > 0)
            value = stored;
        else if (!settings->SaveAppSetting(name, QString::number(value)))
            qWarning("could not store %s in %s", qPrintable(name), qPrintable(settings->path()));
    };
    read(QStringLiteral("SignXmlMaxBytes"), caps.fileBytes);
    read(QStringLiteral("SignXmlMaxPhoto"), caps.photoChars);
    read(QStringLiteral("SignXmlMaxElements"), caps.elements);
    return caps;
}

std::optional<SignXmlFile> readSignXml(const QByteArray &bytes, const SignXmlCaps &caps, QString *why)
{
    const auto refuse = [&](const QString &text) {
        failWith(why, text);
        return std::nullopt;
    };
    if (bytes.size() > caps.fileBytes)
        return refuse(QStringLiteral("报名表文件有 %1 字节，超过了 %2 字节").arg(bytes.size()).arg(caps.fileBytes));
    XmlDocument doc;
    QList<int> open;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (const QString mismatch = xmlEncodingMismatch(bytes, xml.documentEncoding().toString()); !mismatch.isEmpty())
                return refuse(mismatch);
            break;
        case QXmlStreamReader::DTD:
            // A document type may declare entities that grow or reach outside: the site never writes one.
            return refuse(QStringLiteral("报名表文件含有文档类型定义（DTD），不予读取"));
        case QXmlStreamReader::StartElement: {
            if (qint64(doc.elements.size()) >= caps.elements)
                return refuse(QStringLiteral("报名表文件的元素超过 %1 个（在元素 <%2> 处）").arg(caps.elements).arg(xml.name().toString()));
            XmlElement element;
            element.name = xml.qualifiedName().toString();
            element.tag = xml.name().toString();
            // An element of a name space (an XHTML page's) is none of an entry table's: its tag
            // matches none of theirs.
            if (!xml.namespaceUri().isEmpty())
                element.tag = QLatin1Char('{') + xml.namespaceUri().toString() + QLatin1Char('}') + element.name;
            for (const QXmlStreamAttribute &a : xml.attributes())
                element.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            element.parent = open.isEmpty() ? -1 : open.last();
            const int index = int(doc.elements.size());
            if (element.parent >= 0)
                doc.elements[size_t(element.parent)].children.append(index);
            doc.elements.push_back(std::move(element));
            open.append(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.isEmpty())
                open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty() && !xml.isWhitespace()) {
                XmlElement &e = doc.elements[size_t(open.last())];
                e.text += xml.text();
                if (e.tag == QStringLiteral("p") && e.text.size() > caps.photoChars)
                    return refuse(QStringLiteral("报名表文件中的照片（元素 <p>）超过 %1 个字符").arg(caps.photoChars));
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return refuse(QStringLiteral("报名表文件不是有效的 XML（第 %1 行：%2）").arg(xml.lineNumber()).arg(xml.errorString()));
    if (const QString shape = xmlEntryTableShape(doc); !shape.isEmpty())
        return refuse(shape);

    SignXmlFile file;
    const QDate today = QDate::currentDate();
    int firstT = -1;
    int staffBlock = -1;
    for (int i = 0; i < int(doc.elements.size()); ++i) {
        const XmlElement &e = doc.at(i);
        if (e.tag == QStringLiteral("t") && firstT < 0)
            firstT = i;
        else if (e.tag == QStringLiteral("g") && e.first() == kXmlStaffBlock && staffBlock < 0)
            staffBlock = i;
    }
    if (firstT >= 0 && !doc.at(firstT).attributes.isEmpty()) {
        // The officials from the team's own row: the staff rows stay as they are.
        for (const auto &[key, raw] : doc.at(firstT).attributes) {
            const QString names = JoinNames(athleteFieldText(raw));
            if (key == QStringLiteral("团长"))
                file.TZ = names;
            else if (key == QStringLiteral("领队"))
                file.Leader = names;
            else if ((key == QStringLiteral("教练") || key == QStringLiteral("工作人员")) && !names.isEmpty())
                xmlAppendName(file.coacher, key == QStringLiteral("教练") ? names : names + QStringLiteral("(工)"));
        }
    } else if (staffBlock >= 0) {
        xmlReadStaff(doc, staffBlock, file);
    }
    for (int i = 0; i < int(doc.elements.size()); ++i) {
        const XmlElement &e = doc.at(i);
        if (e.tag == QStringLiteral("gs")) {
            SignXmlTeamEntry entry;
            const QString named = xmlWithoutBlanks(athleteFieldText(e.first()));
            entry.group = named.size() > 2 ? named.left(named.size() - 2) : QString();
            entry.sex = named.size() >= 2 ? named.mid(named.size() - 2, 1) : QString();
            for (const int ev : doc.children(i, QStringLiteral("e")))
                entry.events.append(xmlWithoutBlanks(athleteFieldText(doc.at(ev).text)));
            file.teamEntries.append(entry);
        } else if (e.tag == QStringLiteral("g") && e.first() != kXmlStaffBlock) {
            const QString group = xmlWithoutBlanks(athleteFieldText(e.first()));
            file.groups.append(group);
            for (const int list : doc.children(i, QStringLiteral("s"))) {
                SignXmlBlock block;
                block.group = group;
                block.sex = doc.at(list).first().trimmed().left(1);
                for (const int a : doc.children(list, QStringLiteral("a")))
                    block.athletes.append(xmlReadAthlete(doc, a, today));
                file.blocks.append(block);
            }
        }
    }
    return file;
}

std::optional<SignBookPlan> planSignXml(const SignXmlFile &file, const SignBookFamily &family, SignXmlRefusal *refusal)
{
    const XmlPlanner planner{family, refusal};
    // Every group first: a group the family lacks stops the file before anything is planned.
    for (const SignXmlTeamEntry &t : file.teamEntries)
        if (!planner.group(t.group)) {
            planner.missing(t.group);
            return std::nullopt;
        }
    for (const QString &g : file.groups)
        if (!planner.group(g)) {
            planner.missing(g);
            return std::nullopt;
        }

    SignBookPlan plan;
    plan.writesDoctor = false;
    const struct {
        QString label;
        const QString &value;
        int maxBytes;
        QString *into;
    } officials[] = {{QStringLiteral("团长"), file.TZ, SignBookHeadBytes, &plan.TZ},
                     {QStringLiteral("领队"), file.Leader, SignBookManagerBytes, &plan.Leader},
                     {QStringLiteral("教练"), file.coacher, SignBookCoachBytes, &plan.coacher}};
    for (const auto &o : officials) {
        bool cut = false;
        *o.into = CutImportedText(o.value, o.maxBytes, &cut);
        if (cut)
            plan.cutOfficials.append(o.label);
    }
    plan.staff = file.staff;

    // The team entries of a group and sex: one team-entry athlete enters them, without a letter.
    for (const SignXmlTeamEntry &t : file.teamEntries) {
        const GroupLimitRecord *g = planner.group(t.group);
        SignBookEntrant team = planner.teamEntrant(g->gID, t.sex);
        for (const QString &name : t.events) {
            const int i = planner.find(g->gID, t.sex, name, true);
            if (i >= 0 && !team.events.contains(i)) {
                team.events.append(i);
                team.teamLetters.append(QString());
            }
        }
        if (!team.events.isEmpty())
            plan.entrants.append(team);
    }

    static const QRegularExpression lettered(QStringLiteral("^(.*) ([A-Z]队)$"));
    const QString men = QStringLiteral("男");
    const QString women = QStringLiteral("女");
    const QString mixed = QStringLiteral("混");
    int row = 0;
    for (const SignXmlBlock &b : file.blocks) {
        const GroupLimitRecord *g = planner.group(b.group);
        for (const SignXmlAthlete &a : b.athletes) {
            ++row;
            QString bare = a.name;
            bare.remove(TestEntrantMark);
            bare.remove(SpecialRecruitMark);
            if (bare.isEmpty())
                continue; // no one to enter
            const auto who = [&] { return QStringLiteral("%1%2 第 %3 名运动员（%4）").arg(g->gName, b.sex).arg(row).arg(a.name); };
            if (b.sex != men && b.sex != women) {
                planner.refuse(who() + QStringLiteral("：性别“%1”无效").arg(b.sex));
                return std::nullopt;
            }
            if (cp936Length(a.name) > kXmlNameBytes || a.name.size() > kXmlNameBytes) {
                planner.refuse(who() + QStringLiteral("：运动员姓名最多13个汉字/26个字符！"));
                return std::nullopt;
            }
            SignBookEntrant e;
            e.row = row;
            e.gID = g->gID;
            e.groupName = g->gName;
            e.blockLabel = g->gName + b.sex;
            e.sex = b.sex;
            e.name = a.name;
            e.testEntrant = a.name.endsWith(TestEntrantMark);
            e.birth = a.birth;
            e.aNo = a.aNo;
            e.remark = QStringLiteral("");
            e.idNumber = a.idNumber;
            e.photoType = a.photoType;
            e.photo = a.photo;
            e.teacher = a.teacher;
            QList<SignBookEntrant> teams;
            for (QString text : a.events) {
                QString sex = b.sex;
                if (text.contains(kXmlMixedMark)) {
                    text.remove(kXmlMixedMark);
                    sex = mixed;
                }
                QString letter;
                if (const QRegularExpressionMatch m = lettered.match(text); m.hasMatch()) {
                    letter = m.captured(2);
                    text = m.captured(1);
                }
                const int i = planner.findEntry(g->gID, sex, text);
                if (i < 0 || e.events.contains(i))
                    continue;
                e.events.append(i);
                e.teamLetters.append(letter);
                const SignGridEvent &ev = family.source.events.at(i);
                if (ev.team) {
                    // The team's entry in the event's group, shared with its other members.
                    SignBookEntrant team = planner.teamEntrant(ev.gID, sex);
                    team.events.append(i);
                    team.teamLetters.append(letter);
                    teams.append(team);
                }
            }
            plan.entrants.append(e);
            plan.entrants.append(teams);
        }
    }
    return plan;
}

QString SignXmlRow::group() const
{
    const qsizetype at = key.indexOf(QStringLiteral("＿"));
    return at < 0 ? key : key.left(at);
}

QString SignXmlRow::team() const
{
    const qsizetype at = key.indexOf(QStringLiteral("＿"));
    QString team = at < 0 ? QString() : key.mid(at + 1);
    team.remove(QLatin1Char('\r'));
    team.remove(QLatin1Char('\n'));
    team.remove(QLatin1Char('\t'));
    return team;
}

SignXmlOutcome LoadSignXml(DataAccess &da, AppContext &ctx, const QByteArray &bytes, const SignXmlRow &row,
                           const SignXmlCaps &caps, SignXmlRun *run, const StandingsChanger &keeper)
{
    SignXmlOutcome outcome;
    const QString team = row.team();
    const auto failed = [&](const QString &why) {
        outcome.state = SignXmlFailed;
        outcome.reason = why;
        outcome.why = QStringLiteral("【") + row.key + QStringLiteral("】的报名表未导入：") + why;
        return outcome;
    };
    const auto missing = [&](const QString &group) {
        outcome.reason = QStringLiteral("运动会无【") + group + QStringLiteral("】这个组别");
        MsgBoxEx(msgLines({QStringLiteral("准备导入：【") + row.key + QStringLiteral("】报名表"),
                           QStringLiteral("运动会无【") + group + QStringLiteral("】这个组别，无法导入"),
                           QStringLiteral("创建网络报名系统后，【组别设置】窗口修改过组别名导致的")}),
                 MsgCritical, QStringLiteral("组别不存在！"));
        outcome.state = SignXmlGroupMissing;
        return outcome;
    };
    QSqlError error;
    const auto groups = queryRows(da, QStringLiteral("SELECT gID FROM tb_Group WHERE gID > 0 AND gName = :g COLLATE NOCASE"),
                                  {{QStringLiteral("g"), row.group()}}, &error);
    if (!groups)
        return failed(error.text());
    if (groups->isEmpty())
        return missing(row.group());
    if (team.trimmed().isEmpty())
        return failed(QStringLiteral("参赛单位名称为空"));
    QString why;
    const auto file = readSignXml(bytes, caps, &why);
    if (!file)
        return failed(why);
    const int gID = groups->first().first().toInt();
    outcome.gID = gID;
    QHash<int, SignBookFamily> own;
    QHash<int, SignBookFamily> &cache = run ? run->families : own;
    if (!cache.contains(gID)) {
        auto family = readSignBookFamily(da, gID, &why, &cache);
        if (!family)
            return failed(why);
        cache.insert(gID, std::move(*family));
    }
    const SignBookFamily &family = cache[gID];
    SignXmlRefusal refusal;
    auto plan = planSignXml(*file, family, &refusal);
    if (!plan && refusal.groupMissing) {
        // A group of another main group's family: the table is another team's, which the site
        // (or its script) handed out in place of this one.
        const auto elsewhere = queryRows(da, QStringLiteral("SELECT gID FROM tb_Group WHERE gID > 0 AND gName = :g COLLATE NOCASE"),
                                         {{QStringLiteral("g"), refusal.missingGroup}}, &error);
        if (!elsewhere)
            return failed(error.text());
        if (elsewhere->isEmpty())
            return missing(refusal.missingGroup);
        return failed(QStringLiteral("报名表中的组别【%1】不属于【%2】，这是其他单位的报名表").arg(refusal.missingGroup, row.group()));
    }
    if (!plan)
        return failed(refusal.why);
    if (const auto breach = checkSignBookLimits(*plan, family)) {
        QString where = QStringLiteral("超出报名限制：组别 ") + breach->block + QStringLiteral("　姓名 ") + breach->name;
        if (!breach->event.isEmpty())
            where += QStringLiteral("　项目 ") + breach->event;
        return failed(where + QStringLiteral("：") + breach->rule);
    }
    const auto declined = [&](const QString &reason) {
        outcome.state = SignXmlDeclined;
        outcome.reason = reason;
        return outcome;
    };
    // The family's grouped rounds are drawn again once a table is written: asked now that the
    // table is read and accepted, once for the family in a run.
    QString regroup;
    if (run && run->regroupAnswers.contains(family.mainID)) {
        regroup = run->regroupAnswers.value(family.mainID);
    } else {
        regroup = askSignBookRegroup(da, family);
        if (run)
            run->regroupAnswers.insert(family.mainID, regroup);
    }
    if (!regroup.isEmpty())
        return declined(regroup);
    // Who of the team's athletes comes back with his bib, who leaves and who comes new.
    const auto fate = readSignBookBibFate(da, family, team, *plan, &why);
    if (!fate)
        return failed(why);
    // A team already competing loses its results with its athletes: only when the operator
    // agrees, asked for every table, the question saying what becomes of the bibs too. A run
    // reads what every team would lose once.
    const auto losses = run ? run->losses.losses(da, family, team, &why) : readSignBookLosses(da, family, team, &why);
    if (!losses)
        return failed(why);
    if (!losses->none()) {
        if (!confirmSignBookLosses(*losses, fate->lines))
            return declined(SignXmlDeclinedReason);
    } else if (decideSignBookBibs(*fate) != TypedVerdict::Go) {
        // A bib worn goes, or passes to another name: asked naming each.
        return declined(SignBookBibsDeclinedReason);
    }
    plan->fullName = row.fullName.trimmed();
    const QString mark = signTimeOf(row.tableTime) ? row.tableTime : SignXmlForcedMark;
    SignBookIds ids{1000000, ctx.NextTmpAthID, false};
    if (run)
        run->losses.writing(da);
    bool written = false;
    {
        const TempStoreInMemory inMemory(da);
        // A run reopens the unit's heats from its one read of the meet.
        SignBookReopen reopen;
        if (run)
            reopen = [&](QString *error, QList<std::pair<RoundKey, int>> *views) {
                return run->losses.reopenHeats(da, family, team, error, views);
            };
        written = writeSignBookPlan(da, family, team, *plan, mark, ids, &why, reopen, keeper);
    }
    if (!written)
        return failed(why);
    if (run)
        run->losses.written(da, family, team);
    ctx.NextTmpAthID = ids.nextTmpAthID;
    outcome.state = SignXmlImported;
    outcome.mark = mark;
    return outcome;
}
