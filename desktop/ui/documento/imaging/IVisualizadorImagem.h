#pragma once
// The interfaces of OrvImaging.so, the in-process viewer module that stands
// in for the imaging controls: the viewer control (class Visualizador), which
// a window hosts and which shows PDF pages (Poppler) and images (Qt's image
// readers), and the imaging control (class Imagem), which frees a document's
// native image and which the installation check creates to prove the module
// is installed and registered.
//
// The module is loaded through the COM runtime like the servers; its window
// is a Qt widget made inside the module (the program and the module share
// the process's one Qt), handed to the host as a `QWidget*` through `void*`.
// Methods in slot order; every method returns S_OK unless an argument is
// null (E_POINTER) or nothing was hosted yet (E_UNEXPECTED for Hospedar's
// callers); outcomes are the [out] values.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace orv::imaging {

using orv::com::BSTR;
using orv::com::Guid;
using orv::com::HRESULT;
using orv::com::INT;

inline constexpr Guid CLSID_Visualizador = Guid::parse("{96663DB2-110C-45A2-8B0E-9616ECB11697}");
inline constexpr Guid CLSID_Imagem = Guid::parse("{98DD86C5-41AB-4F46-97DA-F758AD460584}");
inline constexpr char kProgIdVisualizador[] = "OrvImaging.Visualizador";
inline constexpr char kProgIdImagem[] = "OrvImaging.Imagem";

// What DisplayFromFile answers. 0 means the document is shown; every other
// value leaves the control empty and tells the host why, so that it can say
// so in words.
enum ResultadoExibicao : INT {
    ExibicaoOk = 0,
    ExibicaoArquivoInexistente = 1,  // no such file, or not a regular file
    ExibicaoFormatoNaoSuportado = 2, // a format no reader here handles (EMF, WMF, PCX...)
    ExibicaoIlegivel = 3,            // the reader refused the content (damaged, encrypted)
    ExibicaoVazio = 4,               // a file of zero bytes, or a document without pages
};

// The host's side of OnPageChange.
class IEventosVisualizador : public orv::com::IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{5B1E0C61-2F7A-4C1B-9E0D-6A3C8B41D270}");
    using BaseInterface = orv::com::IUnknown;
    // Raised after every page change, with the page now shown (1 based).
    virtual HRESULT PaginaMudou(INT pagina) = 0;

protected:
    ~IEventosVisualizador() = default;
};

class IVisualizador : public orv::com::IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{2C454AD1-FF30-453E-A7BC-C86561E576C6}");
    using BaseInterface = orv::com::IUnknown;

    // Makes the control's window as a child of `pai` (a QWidget*) and gives
    // it (a QWidget*, owned by the control: it goes with the control's last
    // release, or with its parent, whichever comes first). Once per object.
    virtual HRESULT Hospedar(void* pai, void** janela) = 0;
    // Opens and shows page 1 of the file; *resultado is a ResultadoExibicao.
    virtual HRESULT DisplayFromFile(BSTR caminho, INT* resultado) = 0;
    // The zoom at which the whole page fits the window.
    virtual HRESULT ZoomFit() = 0;
    // 1.0 = 100 %; kept within 0.05 and 8.0.
    virtual HRESULT SetZoom(double fator) = 0;
    virtual HRESULT GetZoom(double* fator) = 0;
    virtual HRESULT DisplayPreviousPage() = 0;
    virtual HRESULT DisplayNextPage() = 0;
    // 0 while no document is shown.
    virtual HRESULT GetCurrentPage(INT* pagina) = 0;
    virtual HRESULT GetPageCount(INT* paginas) = 0;
    // Shows page n (1 based); a number outside the document changes nothing.
    virtual HRESULT DisplayPage(INT pagina) = 0;
    // Paints every page, one a sheet, on `dispositivo` (a QPagedPaintDevice*
    // the host set up: a printer or a PDF writer); *paginas the sheets done.
    virtual HRESULT PrintToDevice(void* dispositivo, INT* paginas) = 0;
    virtual HRESULT Rotate90() = 0;
    virtual HRESULT Rotate270() = 0;
    // 0, 90, 180 or 270, clockwise.
    virtual HRESULT GetRotation(INT* graus) = 0;
    // The identifier the imaging control frees; 0 while nothing is open.
    virtual HRESULT GetNativeImageID(INT* identificador) = 0;
    // The two release operations: the shown page, then the document itself.
    virtual HRESULT CloseImage() = 0;
    virtual HRESULT CloseDocument() = 0;
    // Where OnPageChange goes; null stops it. The control holds a reference.
    virtual HRESULT SetEventos(IEventosVisualizador* eventos) = 0;

protected:
    ~IVisualizador() = default;
};

class IImagem : public orv::com::IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{035CF68C-95C1-419A-B698-52560277940B}");
    using BaseInterface = orv::com::IUnknown;
    // Frees the native image with this identifier; *resultado 0 when it was
    // open, 1 when no such image is open.
    virtual HRESULT CloseNativeImage(INT identificador, INT* resultado) = 0;

protected:
    ~IImagem() = default;
};

}  // namespace orv::imaging
