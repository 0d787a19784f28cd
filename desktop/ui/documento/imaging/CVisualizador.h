#pragma once
// The two classes of OrvImaging.so: the viewer control (CVisualizador), whose
// window is a scroll area showing the current page at the current zoom and
// rotation, and the imaging control (CImagem), which frees native images.
//
// The viewer keeps its state (page, zoom, rotation) whether or not a window
// is hosted, so that every operation answers the same offscreen.

#include <QPointer>

#include <memory>

#include "desktop/ui/documento/imaging/DocumentoPaginas.h"
#include "desktop/ui/documento/imaging/IVisualizadorImagem.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Object.h"

class QLabel;
class QScrollArea;

namespace orv::imaging {

class CVisualizador final : public orv::com::Object<CVisualizador, IVisualizador> {
public:
    static constexpr bool kAggregatable = false;
    CVisualizador() = default;
    void finalRelease();

    HRESULT Hospedar(void* pai, void** janela) override;
    HRESULT DisplayFromFile(BSTR caminho, INT* resultado) override;
    HRESULT ZoomFit() override;
    HRESULT SetZoom(double fator) override;
    HRESULT GetZoom(double* fator) override;
    HRESULT DisplayPreviousPage() override;
    HRESULT DisplayNextPage() override;
    HRESULT GetCurrentPage(INT* pagina) override;
    HRESULT GetPageCount(INT* paginas) override;
    HRESULT DisplayPage(INT pagina) override;
    HRESULT PrintToDevice(void* dispositivo, INT* paginas) override;
    HRESULT Rotate90() override;
    HRESULT Rotate270() override;
    HRESULT GetRotation(INT* graus) override;
    HRESULT GetNativeImageID(INT* identificador) override;
    HRESULT CloseImage() override;
    HRESULT CloseDocument() override;
    HRESULT SetEventos(IEventosVisualizador* eventos) override;

private:
    void mostrarPagina(int pagina);  // 1 based; raises OnPageChange when it changes
    void redesenhar();
    // The page's size at 100 %, turned by the rotation.
    QSizeF tamanhoGirado() const;

    QPointer<QScrollArea> janela_;
    QPointer<QLabel> imagem_;
    std::shared_ptr<DocumentoPaginas> documento_;
    int identificador_ = 0;
    int pagina_ = 0;
    double zoom_ = 1.0;
    int rotacao_ = 0;
    orv::com::ComPtr<IEventosVisualizador> eventos_;
};

class CImagem final : public orv::com::Object<CImagem, IImagem> {
public:
    static constexpr bool kAggregatable = false;
    HRESULT CloseNativeImage(INT identificador, INT* resultado) override;
};

}  // namespace orv::imaging
