/*
 * Builds the print-parameter page from the core::ParControls table. Each table entry becomes an
 * edit, memo, check box, radio button or label inside its group's grid, registered by name in
 * prvky_. Texty and NastavTexty copy values between these widgets and core::TTiskParTexty through
 * the table's member pointers, and NactiTiskPar parses them into a TTiskPar. Change events lead to
 * ZvyrazniZmeny, which parses the page again and colours each compared control whose value differs
 * from TiskPar; this is skipped while ZakazZmen is set during a profile load. Profiles are
 * sections of the INI file at hooks_.CestaNastaveni(): choosing a combo item loads one, and the
 * save button writes one. Build must precede NastavTexty and Connect, since both use prvky_.at.
 */
#include "workbench/ui/Parametry.h"

#include "controls/RealEdit.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "workbench/core/Profily.h"
#include "workbench/ui/FormState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

using core::TParControl;
using core::TParGroup;
using core::TParKind;

// Conversions between std::string and QString go through UTF-8 in both directions.
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }
std::string S(const QString& s) { return s.toStdString(); }

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }      // clWindow
QColor BtnFaceColor() { return QApplication::palette().color(QPalette::Button); }   // clBtnFace

// Edit and Memo kinds show their colour in the Base role and every other kind in the Window role;
// NormalniBarva, Barva and Build all follow this split.
bool PaintsBase(TParKind k) { return k == TParKind::Edit || k == TParKind::Memo; }

// Sets a radio button's state; unlike a click this can also leave its whole
// group unselected.
void SetRadio(QRadioButton* b, bool on)
{
    // An unchanged state returns at once.
    if (b->isChecked() == on) return;
    if (on) {
        b->setChecked(true);
        return;
    }
    // While auto-exclusive, a group will not let its checked button be cleared; turning
    // exclusivity off for the call allows it, then turns it back on.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

std::vector<std::string> MemoLines(const QPlainTextEdit* m)
{
    std::vector<std::string> r;
    const QString text = m->toPlainText();
    // Empty text gives no lines rather than one empty line. Otherwise every '\n' splits, so "a\n"
    // gives "a" and "".
    if (text.isEmpty()) return r;
    for (const QString& l : text.split(QLatin1Char('\n'))) r.push_back(S(l));
    return r;
}

void SetMemoLines(QPlainTextEdit* m, const std::vector<std::string>& lines)
{
    QStringList l;
    for (const auto& s : lines) l << Q(s);
    // Joins the lines with '\n', the reverse of MemoLines.
    m->setPlainText(l.join(QLatin1Char('\n')));
}

// Clears ZakazZmen on every way out.
struct TZamek {
    // While a TZamek exists, ZakazZmen makes E_TiskParChange ignore events.
    TZamek() { ZakazZmen = true; }
    ~TZamek() { ZakazZmen = false; }
    TZamek(const TZamek&) = delete;
    TZamek& operator=(const TZamek&) = delete;
};

}  // namespace

TParametry::TParametry(QWidget* page, THooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks))
{
    // Widgets are built and filled with the design texts before Connect, so the initial values
    // trigger no handlers. For the same reason the extruder page is chosen by hand on the next
    // line.
    Build(page);
    NastavTexty(core::DesignTexty());
    PC_Extruder->setCurrentWidget(CB_Extruder->isChecked() ? TS_E : TS_XY);
    Connect();
}

TParametry::~TParametry()
{
    // The boxes may outlive this object inside the window's widget tree.
    for (auto* e : edits_) {
        // Clears the callbacks, so a box that outlives this object never calls back into it.
        e->OnChange = nullptr;
        e->OnEnter = nullptr;
        e->OnExit = nullptr;
    }
    for (auto* m : {M_StartNC, M_KonecNC})
        if (m) m->removeEventFilter(this);
}

platform::TDialogs& TParametry::Dialogs() { return hooks_.Dialogs(); }

void TParametry::Build(QWidget* page)
{
    // The page gets a margin-free layout holding a scroll area; every control lives in the scroll
    // area's content widget.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(page);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    pageLayout->addWidget(ScrollBox);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);

    auto* heading = new QLabel(QStringLiteral("Parametry 3D tisku:"), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* profileRow = new QHBoxLayout;
    CB_Profily = new QComboBox(content);
    CB_Profily->setObjectName(QStringLiteral("CB_Profily"));
    // Typed names stop at 10 characters; names set by code (items from the
    // settings file) stay whole, which QLineEdit's own maximum would cut.
    auto* name = new controls::TRealEdit;
    name->SetArrowLikeTab(false);  // the arrows step through the items
    name->SetColorOnFocus(WindowColor());
    name->setMaxLength(10);
    CB_Profily->setLineEdit(name);
    // NoInsert keeps Enter from adding the typed name as an item; items come only from
    // PridejProfil.
    CB_Profily->setInsertPolicy(QComboBox::NoInsert);
    CB_Profily->setCompleter(nullptr);  // a typed name stays as typed
    // When editing ends (Enter, Tab, a click elsewhere) the box would choose
    // the item that the typed text matches and raise activated, loading that
    // profile over the user's values. Typing a name loads nothing.
    disconnect(CB_Profily->lineEdit(), &QLineEdit::editingFinished, CB_Profily, nullptr);
    CB_Profily->setMinimumWidth(160);
    CB_Profily->setEditText(QStringLiteral("Výchozí"));
    SB_UlozPar = new QToolButton(content);
    SB_UlozPar->setObjectName(QStringLiteral("SB_UlozPar"));
    SB_UlozPar->setToolTip(QStringLiteral("Uložení profilu parametrů tisku"));
    SB_UlozPar->setIcon(SB_UlozPar->style()->standardIcon(QStyle::SP_DialogSaveButton));
    SB_UlozPar->setAutoRaise(true);
    profileRow->addWidget(CB_Profily);
    profileRow->addWidget(SB_UlozPar);
    profileRow->addStretch();
    column->addLayout(profileRow);

    auto* mainGrid = new QGridLayout;
    column->addLayout(mainGrid);
    // The trailing stretch keeps the grid at the top when the page is taller than its contents.
    column->addStretch();
    ScrollBox->setWidget(content);

    // Each group gets its container the first time one of its controls comes up.
    std::map<TParGroup, QGridLayout*> grids{{TParGroup::Main, mainGrid}};
    // Creates each group's container when it is first asked for, so the order of first appearance
    // in ParControls sets the order of the boxes. Each box takes the next row of mainGrid,
    // spanning three columns.
    auto gridOf = [&](TParGroup g) -> QGridLayout* {
        if (auto it = grids.find(g); it != grids.end()) return it->second;
        QWidget* box = nullptr;
        QGridLayout* grid = nullptr;
        auto addBox = [&](QWidget* w) { mainGrid->addWidget(w, mainGrid->rowCount(), 0, 1, 3); };
        switch (g) {
        case TParGroup::ExtruderE:
        case TParGroup::ExtruderXY: {
            // Both extruder groups share one tab widget. The first of them creates both pages and
            // registers both grids; the other then finds its grid in the map.
            if (!PC_Extruder) {
                PC_Extruder = new QTabWidget(content);
                PC_Extruder->setObjectName(QStringLiteral("PC_Extruder"));
                TS_E = new QWidget;
                TS_E->setObjectName(QStringLiteral("TS_E"));
                TS_XY = new QWidget;
                TS_XY->setObjectName(QStringLiteral("TS_XY"));
                PC_Extruder->addTab(TS_E, QStringLiteral("E"));
                PC_Extruder->addTab(TS_XY, QStringLiteral("XY"));
                // With the tabs hidden, the page shown is switched only through CB_Extruder via
                // setCurrentWidget.
                PC_Extruder->tabBar()->hide();
                PC_Extruder->setDocumentMode(true);
                // Its tabs are hidden: Tab and the arrows pass from the check
                // box straight to the boxes of the page shown.
                PC_Extruder->tabBar()->setFocusPolicy(Qt::NoFocus);
                PC_Extruder->setFocusPolicy(Qt::NoFocus);
                grids[TParGroup::ExtruderE] = new QGridLayout(TS_E);
                grids[TParGroup::ExtruderXY] = new QGridLayout(TS_XY);
                addBox(PC_Extruder);
            }
            return grids[g];
        }
        case TParGroup::Comments:
            box = new QGroupBox(QStringLiteral("Komentáře v NC programu"), content);
            break;
        case TParGroup::Measurement:
            box = new QGroupBox(QStringLiteral("Sekvence měření výšky Z během tisku:"), content);
            break;
        case TParGroup::BuildArea:
            box = new QGroupBox(QStringLiteral("Tisková plocha 3D tiskárny:"), content);
            break;
        case TParGroup::Ordering: {
            // The ordering group's heading takes its own row of mainGrid above its box.
            auto* l = new QLabel(QStringLiteral("Optimalizace 3D tisku pro více než 2 polygony ve vrstvě:"), content);
            mainGrid->addWidget(l, mainGrid->rowCount(), 0, 1, 3);
            box = new QWidget(content);
            break;
        }
        case TParGroup::Arcs:
        case TParGroup::Main:
            box = new QWidget(content);
            break;
        }
        grid = new QGridLayout(box);
        // Plain containers lose their margins so their controls line up with the main grid; group
        // boxes keep theirs for the frame.
        if (!qobject_cast<QGroupBox*>(box)) grid->setContentsMargins(0, 0, 0, 0);
        addBox(box);
        grids[g] = grid;
        return grid;
    };

    // Each control takes the next row of its group's grid: caption in column 0, control in 1, unit
    // in 2. Memos use two full-width rows; check and radio buttons use one.
    for (const TParControl& c : core::ParControls()) {
        QGridLayout* grid = gridOf(c.Group);
        // Controls fall back to content as parent when the grid reports no widget.
        QWidget* parent = grid->parentWidget() ? grid->parentWidget() : content;
        const int row = grid->rowCount();
        QWidget* w = nullptr;
        auto caption = [&] { grid->addWidget(new QLabel(Q(c.Caption), parent), row, 0); };
        auto unit = [&] {
            if (*c.Unit) grid->addWidget(new QLabel(Q(c.Unit), parent), row, 2);
        };
        switch (c.Kind) {
        case TParKind::Edit: {
            auto* e = new controls::TRealEdit(parent);
            e->SetTypeEdit(c.TypeEdit);
            e->SetEnableMinus(c.Minus);
            e->SetEnableEmpty(c.Empty);
            e->SetDecimalSeparator(QLatin1Char(core::ParDecimalSeparator));
            e->SetAutoIncrement(false);
            e->SetArrowLikeTab(true);
            e->SetColorOnFocus(WindowColor());
            // A MaxLength of 0 or less keeps QLineEdit's default limit.
            if (c.MaxLength > 0) e->setMaxLength(c.MaxLength);
            e->setFixedWidth(90);
            edits_.push_back(e);
            // E_PomerUsec is picked out by name, because Connect gives it its own exit handler.
            if (c.Name == std::string_view("E_PomerUsec")) E_PomerUsec = e;
            caption();
            grid->addWidget(e, row, 1);
            unit();
            w = e;
            break;
        }
        case TParKind::Memo: {
            auto* m = new QPlainTextEdit(parent);
            m->setLineWrapMode(QPlainTextEdit::NoWrap);
            m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setMinimumHeight(110);
            // Tab moves on to the next control, as on the rest of the page.
            m->setTabChangesFocus(true);
            grid->addWidget(new QLabel(Q(c.Caption), parent), row, 0, 1, 3);
            grid->addWidget(m, row + 1, 0, 1, 3);
            (c.Lines == &core::TTiskParTexty::M_StartNC ? M_StartNC : M_KonecNC) = m;
            w = m;
            break;
        }
        case TParKind::CheckBox: {
            auto* b = new QCheckBox(Q(c.Caption), parent);
            grid->addWidget(b, row, 0, 1, 3);
            if (c.State == &core::TTiskParTexty::CB_Extruder) CB_Extruder = b;
            w = b;
            break;
        }
        case TParKind::RadioButton: {
            auto* b = new QRadioButton(Q(c.Caption), parent);
            grid->addWidget(b, row, 0, 1, 3);
            w = b;
            break;
        }
        case TParKind::Label: {
            caption();
            // L_KoefMat is the table's label control, and NactiTiskPar writes its text.
            L_KoefMat = new QLabel(parent);
            grid->addWidget(L_KoefMat, row, 1);
            w = L_KoefMat;
            break;
        }
        }
        w->setObjectName(Q(c.Name));
        if (*c.Hint) w->setToolTip(Q(c.Hint));
        w->setEnabled(c.Enabled);
        // Auto-fill makes the Window colour set by Obarvi actually paint; edits and memos paint
        // their Base colour themselves.
        if (!PaintsBase(c.Kind)) w->setAutoFillBackground(true);
        Obarvi(w, NormalniBarva(c.Name));
        // emplace keeps the first widget if a name repeats.
        prvky_.emplace(c.Name, w);
    }
    // Column 3 takes all spare width, so the caption, control and unit columns stay compact.
    mainGrid->setColumnStretch(3, 1);
}

void TParametry::Connect()
{
    for (const TParControl& c : core::ParControls()) {
        QWidget* w = prvky_.at(c.Name);
        switch (c.Kind) {
        case TParKind::Edit: {
            auto* e = static_cast<controls::TRealEdit*>(w);
            // Each edit event is connected only when the table's flag bit asks for it, and all of
            // them go to E_TiskParChange.
            if (c.Events & core::evChange) e->OnChange = [this](controls::TRealEdit* s) { E_TiskParChange(s); };
            if (c.Events & core::evEnter) e->OnEnter = [this](controls::TRealEdit* s) { E_TiskParChange(s); };
            if (c.Events & core::evExit) e->OnExit = [this](controls::TRealEdit* s) { E_TiskParChange(s); };
            break;
        }
        case TParKind::Memo: {
            auto* m = static_cast<QPlainTextEdit*>(w);
            // Memos report text changes here, and entering or leaving them through eventFilter.
            connect(m, &QPlainTextEdit::textChanged, this, [this, m] { E_TiskParChange(m); });
            m->installEventFilter(this);  // entering and leaving
            break;
        }
        case TParKind::CheckBox:
        case TParKind::RadioButton:
            // Toggling, by the user or by code, is what the click event stands for.
            if (c.Events & core::evClick) {
                auto* b = static_cast<QAbstractButton*>(w);
                // toggled fires on setChecked from code as well, so NastavTexty raises it too
                // unless ZakazZmen is set.
                connect(b, &QAbstractButton::toggled, this, [this, b] { E_TiskParChange(b); });
            }
            break;
        case TParKind::Label:
            break;
        }
    }
    // The assignment replaces any exit handler the loop gave this edit.
    E_PomerUsec->OnExit = [this](controls::TRealEdit* s) { E_PomerUsecExit(s); };
    // If the table also marks CB_Extruder for clicks, a toggle runs both its table handler and
    // this one.
    connect(CB_Extruder, &QCheckBox::toggled, this, [this] { CB_ExtruderClick(CB_Extruder); });
    // activated fires only on a user's choice, not on setEditText or insertItem.
    connect(CB_Profily, &QComboBox::activated, this, [this] { CB_ProfilyClick(CB_Profily); });
    connect(SB_UlozPar, &QToolButton::clicked, this, [this] { SB_UlozParClick(SB_UlozPar); });
}

bool TParametry::eventFilter(QObject* watched, QEvent* event)
{
    // A memo gaining or losing focus counts as a change, like the edits' enter and exit events.
    if ((watched == M_StartNC || watched == M_KonecNC) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        E_TiskParChange(watched);
    return QObject::eventFilter(watched, event);
}

core::TTiskParTexty TParametry::Texty() const
{
    core::TTiskParTexty t;
    for (const TParControl& c : core::ParControls()) {
        QWidget* w = prvky_.at(c.Name);
        switch (c.Kind) {
        case TParKind::Edit: t.*c.Text = S(static_cast<QLineEdit*>(w)->text()); break;
        case TParKind::Label: t.*c.Text = S(static_cast<QLabel*>(w)->text()); break;
        case TParKind::Memo: t.*c.Lines = MemoLines(static_cast<QPlainTextEdit*>(w)); break;
        case TParKind::CheckBox:
        case TParKind::RadioButton: t.*c.State = static_cast<QAbstractButton*>(w)->isChecked(); break;
        }
    }
    return t;
}

void TParametry::NastavTexty(const core::TTiskParTexty& t)
{
    // Radio buttons: first the ones to clear, then the ones to select, so a
    // group never passes through two selected buttons.
    for (int pass = 0; pass < 2; ++pass) {
        for (const TParControl& c : core::ParControls()) {
            QWidget* w = prvky_.at(c.Name);
            if (c.Kind == TParKind::RadioButton) {
                // Pass 0 clears the buttons set to false, pass 1 selects those set to true. Moving
                // a group from A to B clears A first, then sets B.
                if ((t.*c.State) == (pass == 1)) SetRadio(static_cast<QRadioButton*>(w), t.*c.State);
                continue;
            }
            if (pass == 1) continue;
            switch (c.Kind) {
            case TParKind::Edit: {
                auto* e = static_cast<QLineEdit*>(w);
                const QString s = Q(t.*c.Text);
                // Text is set only when it differs, which avoids a needless change event.
                if (e->text() != s) e->setText(s);
                break;
            }
            case TParKind::Label: static_cast<QLabel*>(w)->setText(Q(t.*c.Text)); break;
            case TParKind::Memo: {
                auto* m = static_cast<QPlainTextEdit*>(w);
                m->clear();
                SetMemoLines(m, t.*c.Lines);
                break;
            }
            case TParKind::CheckBox: static_cast<QCheckBox*>(w)->setChecked(t.*c.State); break;
            case TParKind::RadioButton: break;
            }
        }
    }
}

void TParametry::NactiTiskPar(core::TTiskPar& P, bool Prostor)
{
    // The label is rewritten only when parsing returns a caption.
    if (auto caption = core::NactiTiskPar(Texty(), P)) L_KoefMat->setText(Q(*caption));
    // With Prostor set, the build area is recomputed from P and handed to the hook for drawing.
    if (Prostor && hooks_.KresliProstor) hooks_.KresliProstor(core::SpoctiProstor(P));
}

void TParametry::ZvyrazniZmeny(bool Zrusit)
{
    if (Zrusit) {
        // Zrusit resets every compared control to its normal colour without parsing the page.
        for (const char* name : core::PorovnavanePrvky()) Obarvi(prvky_.at(name), NormalniBarva(name));
        return;
    }
    // Parses the current page into a fresh record and compares it with TiskPar; each differing
    // control gets BarvaZmeny, and the others return to normal.
    core::TTiskPar fresh;
    NactiTiskPar(fresh, false);
    for (const auto& z : core::ZmenyTiskPar(fresh, TiskPar))
        Obarvi(prvky_.at(z.Control), z.Differs ? BarvaZmeny() : NormalniBarva(z.Control));
}

void TParametry::E_TiskParChange(QObject*)
{
    // Suppressed while a profile is being loaded.
    if (ZakazZmen) return;
    ZvyrazniZmeny(false);
}

void TParametry::E_PomerUsecExit(QObject*)
{
    // Text that is not above 1 is replaced by 1.001, and unparsable text counts as 1.0: "0.8" and
    // "abc" both become 1.001, while "1.5" stays.
    if (!(platform::TextToRealDef(S(E_PomerUsec->text()), 1.0) > 1)) E_PomerUsec->setText(QStringLiteral("1.001"));
    ZvyrazniZmeny(false);
}

void TParametry::CB_ExtruderClick(QObject*)
{
    PC_Extruder->setCurrentWidget(CB_Extruder->isChecked() ? TS_E : TS_XY);
    ZvyrazniZmeny(false);
}

void TParametry::CB_ProfilyClick(QObject*)
{
    // Without a settings file, choosing an item loads nothing.
    const std::string path = hooks_.CestaNastaveni();
    if (!platform::FileExists(path)) return;
    const std::string name = S(CB_Profily->currentText());
    try {
        platform::TIniFile ini(path);
        // Held until the block ends, even when EIniError is thrown, so the changes NastavTexty
        // causes do not highlight step by step; ZvyrazniZmeny runs once after TiskPar is read
        // again.
        TZamek lock;
        core::ZapisVychoziProfil(ini, name);
        // The profile is read on top of the page's current texts.
        core::TTiskParTexty t = Texty();
        core::NactiProfil(ini, name, t, TiskPar.Optimal);
        NastavTexty(t);
        NactiTiskPar(TiskPar, true);
        ZvyrazniZmeny(false);
        if (hooks_.Info) hooks_.Info("  Načteno nastavení pro 3D tiskárnu: " + name);
        if (hooks_.NastavPohledISO) hooks_.NastavPohledISO();
    } catch (const platform::EIniError& e) {
        Dialogs().Message(platform::TMsgKind::Error, e.what());
    }
}

void TParametry::SB_UlozParClick(QObject*)
{
    const std::string name = S(CB_Profily->currentText());
    // A name that is blank or only spaces is refused.
    if (platform::Trim(name).empty()) {
        Dialogs().Message(platform::TMsgKind::Warning, "Vyplňte název profilu.");
        return;
    }
    const std::string path = hooks_.CestaNastaveni();
    const std::string dir = platform::ExtractFileDir(path);
    // A path without a folder has nowhere to be created; refuse it like a
    // folder that cannot be made.
    if (!dir.empty() && !platform::DirectoryExists(dir)) platform::ForceDirectories(dir);
    if (dir.empty() || !platform::DirectoryExists(dir)) {
        Dialogs().Message(platform::TMsgKind::Warning, platform::Format("Cestu profilu %s se nepodařilo vytvořit.", path));
        return;
    }
    try {
        platform::TIniFile ini(path);
        // An existing section needs confirmation, and declining writes nothing. A new name is
        // added to the combo before the write.
        if (ini.SectionExists(name)) {
            if (!Dialogs().Ask("Přepsat daný profil?")) return;
        } else {
            PridejProfil(Q(name));
        }
        // The page is parsed into TiskPar and the build area redrawn before saving, so the
        // highlights afterwards compare against the saved values.
        NactiTiskPar(TiskPar, true);
        core::ZapisVychoziProfil(ini, name);
        core::UlozProfil(ini, name, TiskPar);
        ZvyrazniZmeny(false);
    } catch (const platform::EIniError& e) {
        Dialogs().Message(platform::TMsgKind::Error, e.what());
    }
}

void TParametry::PridejProfil(const QString& name)
{
    QCollator coll;
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    int at = 0;
    while (at < CB_Profily->count() && coll.compare(CB_Profily->itemText(at), name) <= 0) ++at;
    const QString text = CB_Profily->currentText();
    CB_Profily->insertItem(at, name);
    CB_Profily->setEditText(text);  // inserting into an empty box would select the item
}

void TParametry::NaplnProfily(const std::vector<std::string>& sections)
{
    // The default-profile and program-settings sections are not profiles and are skipped.
    for (const auto& s : sections)
        if (s != core::SekceVychoziProfil && s != core::SekceNastPrg) PridejProfil(Q(s));
}

QWidget* TParametry::Prvek(const std::string& name) const
{
    auto it = prvky_.find(name);
    // Unknown names give nullptr, and Edit also gives nullptr for a control that is not a
    // TRealEdit.
    return it == prvky_.end() ? nullptr : it->second;
}

controls::TRealEdit* TParametry::Edit(const std::string& name) const
{
    return qobject_cast<controls::TRealEdit*>(Prvek(name));
}

QColor TParametry::NormalniBarva(const std::string& name) const
{
    const TParControl* c = core::FindParControl(name);
    // Names missing from the table get the button face colour.
    return c && PaintsBase(c->Kind) ? WindowColor() : BtnFaceColor();
}

QColor TParametry::Barva(const std::string& name) const
{
    const QWidget* w = Prvek(name);
    // Unknown names give an invalid QColor. Otherwise it reads the same role that Obarvi writes.
    if (!w) return {};
    const TParControl* c = core::FindParControl(name);
    return w->palette().color(PaintsBase(c->Kind) ? QPalette::Base : QPalette::Window);
}

void TParametry::Obarvi(QWidget* w, const QColor& c)
{
    // Edit boxes and memos paint their Base colour (the edit box's focus
    // colour works on the same role); the other controls their background.
    const bool base = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
    const QPalette::ColorRole role = base ? QPalette::Base : QPalette::Window;
    QPalette pal = w->palette();
    // An unchanged colour returns early, avoiding a palette change and a repaint.
    if (pal.color(role) == c) return;
    // Setting the colour for all groups makes it hold when the window is inactive or the control
    // disabled.
    pal.setColor(QPalette::All, role, c);
    w->setPalette(pal);
}

}  // namespace ui
