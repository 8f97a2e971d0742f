// The parameter page TS_Nast3Dtisk: its controls, the reading of them into
// the print parameters, the change highlighting and the profile commands.
// The main window owns one instance; its handlers of the same names delegate
// here.
#pragma once

#include "workbench/core/TiskPar.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;

namespace platform { class TDialogs; }
namespace controls { class TRealEdit; }

namespace ui {

class TParametry : public QObject {
    Q_OBJECT
public:
    // What belongs to the main window.
    struct THooks {
        // The dialogs door in use at the moment of the call.
        std::function<platform::TDialogs&()> Dialogs;
        // Full path of the settings file for the current choice of location.
        std::function<std::string()> CestaNastaveni;
        // Writes the status line InfoPanel and repaints it at once.
        std::function<void(const std::string&)> Info;
        // Applies the build-area figures to XYGrid, DC_Prostor and the arrows.
        std::function<void(const core::TProstor&)> KresliProstor;
        // NastavPohled with ModelCube and view 3 (isometric).
        std::function<void()> NastavPohledISO;
    };

    // Builds the page's content into `page` (which gets a layout holding the
    // scroll box). The controls start with their design values.
    TParametry(QWidget* page, THooks hooks, QObject* parent = nullptr);
    ~TParametry() override;

    // The print parameters in effect (TForm1::TiskPar).
    core::TTiskPar TiskPar;

    void NactiTiskPar(core::TTiskPar& P, bool Prostor);
    void ZvyrazniZmeny(bool Zrusit);
    void E_TiskParChange(QObject* Sender);
    void E_PomerUsecExit(QObject* Sender);
    void CB_ExtruderClick(QObject* Sender);
    void CB_ProfilyClick(QObject* Sender);
    void SB_UlozParClick(QObject* Sender);

    // The controls' values as plain data, and back (radio buttons may end up
    // all unselected, as profiles can leave them).
    core::TTiskParTexty Texty() const;
    void NastavTexty(const core::TTiskParTexty& t);

    // Adds a name to CB_Profily's items at its sorted place; the box's text stays.
    void PridejProfil(const QString& name);
    // Fills the items from the settings file's sections, without
    // "vychoziprofil" and "nast_prg" (exact names).
    void NaplnProfily(const std::vector<std::string>& sections);

    // A control of the parameter table by its name (nullptr if none).
    QWidget* Prvek(const std::string& name) const;
    controls::TRealEdit* Edit(const std::string& name) const;
    // The colour a control is painted in, its normal colour, the highlight.
    QColor Barva(const std::string& name) const;
    QColor NormalniBarva(const std::string& name) const;
    static QColor BarvaZmeny() { return QColor(255, 208, 0); }

    QScrollArea* ScrollBox = nullptr;
    QComboBox* CB_Profily = nullptr;
    QToolButton* SB_UlozPar = nullptr;
    QTabWidget* PC_Extruder = nullptr;
    QWidget* TS_E = nullptr;
    QWidget* TS_XY = nullptr;
    QCheckBox* CB_Extruder = nullptr;
    QLabel* L_KoefMat = nullptr;
    controls::TRealEdit* E_PomerUsec = nullptr;
    QPlainTextEdit* M_StartNC = nullptr;
    QPlainTextEdit* M_KonecNC = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build(QWidget* page);
    void Connect();
    void Obarvi(QWidget* w, const QColor& c);
    platform::TDialogs& Dialogs();

    THooks hooks_;
    std::map<std::string, QWidget*, std::less<>> prvky_;
    std::vector<controls::TRealEdit*> edits_;
};

}  // namespace ui
