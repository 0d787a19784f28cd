#include "desktop/ui/comum/MensagensStatus.h"

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace orv::desktop::ui {
namespace {

struct EntradaStatus {
    int codigo;
    const char* impresso;  // the printed code: "-30011", or ":-30001"
    const idioma::TTextoIdioma* texto;
};

// The two status tables: code, printed code, text. Kept in code order as
// the servers number them; -30009 of the signing server has no entry.
const EntradaStatus kTabelaAssinatura[] = {
    {-1, ":-1", &idioma::txtStatusAssinatura1},
    // Codes the servers gained on Linux: a wrong or unaskable PIN and the
    // signature rules of verification.
    {-30074, "-30074", &idioma::txtStatusAssinatura30074},
    {-30073, "-30073", &idioma::txtStatusAssinatura30073},
    {-30072, "-30072", &idioma::txtStatusAssinatura30072},
    {-30071, "-30071", &idioma::txtStatusAssinatura30071},
    {-30070, "-30070", &idioma::txtStatusAssinatura30070},
    {-30061, "-30061", &idioma::txtStatusAssinatura30061},
    {-30060, "-30060", &idioma::txtStatusAssinatura30060},
    {-30039, "-30039", &idioma::txtStatusAssinatura30039},
    {-30038, "-30038", &idioma::txtStatusAssinatura30038},
    {-30037, "-30037", &idioma::txtStatusAssinatura30037},
    {-30036, "-30036", &idioma::txtStatusAssinatura30036},
    {-30035, "-30035", &idioma::txtStatusAssinatura30035},
    {-30034, "-30034", &idioma::txtStatusAssinatura30034},
    {-30033, "-30033", &idioma::txtStatusAssinatura30033},
    {-30032, "-30032", &idioma::txtStatusAssinatura30032},
    {-30031, "-30031", &idioma::txtStatusAssinatura30031},
    {-30030, "-30030", &idioma::txtStatusAssinatura30030},
    {-30029, "-30029", &idioma::txtStatusAssinatura30029},
    {-30028, "-30028", &idioma::txtStatusAssinatura30028},
    {-30027, "-30027", &idioma::txtStatusAssinatura30027},
    {-30026, "-30026", &idioma::txtStatusAssinatura30026},
    {-30025, "-30025", &idioma::txtStatusAssinatura30025},
    {-30024, "-30024", &idioma::txtStatusAssinatura30024},
    {-30023, "-30023", &idioma::txtStatusAssinatura30023},
    {-30022, "-30022", &idioma::txtStatusAssinatura30022},
    {-30021, "-30021", &idioma::txtStatusAssinatura30021},
    {-30020, "-30020", &idioma::txtStatusAssinatura30020},
    {-30019, "-30019", &idioma::txtStatusAssinatura30019},
    {-30018, "-30018", &idioma::txtStatusAssinatura30018},
    {-30017, "-30017", &idioma::txtStatusAssinatura30017},
    {-30016, "-30016", &idioma::txtStatusAssinatura30016},
    {-30015, "-30015", &idioma::txtStatusAssinatura30015},
    {-30014, "-30014", &idioma::txtStatusAssinatura30014},
    {-30013, "-30013", &idioma::txtStatusAssinatura30013},
    {-30012, "-30012", &idioma::txtStatusAssinatura30012},
    {-30011, "-30011", &idioma::txtStatusAssinatura30011},
    {-30010, "-30010", &idioma::txtStatusAssinatura30010},
    {-30008, "-30008", &idioma::txtStatusAssinatura30008},
    {-30007, "-30007", &idioma::txtStatusAssinatura30007},
    {-30006, "-30006", &idioma::txtStatusAssinatura30006},
    {-30005, "-30005", &idioma::txtStatusAssinatura30005},
    {-30004, "-30004", &idioma::txtStatusAssinatura30004},
    {-30003, "-30003", &idioma::txtStatusAssinatura30003},
    {-30002, "-30002", &idioma::txtStatusAssinatura30002},
    {-30001, ":-30001", &idioma::txtStatusAssinatura30001},
    {-1102, "-1102", &idioma::txtStatusAssinatura1102},
    {-1101, "-1101", &idioma::txtStatusAssinatura1101},
    {-1002, "-1002", &idioma::txtStatusAssinatura1002},
    {-1001, "-1001", &idioma::txtStatusAssinatura1001},
    {-903, "-903", &idioma::txtStatusAssinatura903},
    {-902, "-902", &idioma::txtStatusAssinatura902},
    {-901, "-901", &idioma::txtStatusAssinatura901},
    {-802, "-802", &idioma::txtStatusAssinatura802},
    {-801, "-801", &idioma::txtStatusAssinatura801},
    {-708, "-708", &idioma::txtStatusAssinatura708},
    {-707, "-707", &idioma::txtStatusAssinatura707},
    {-706, "-706", &idioma::txtStatusAssinatura706},
    {-705, "-705", &idioma::txtStatusAssinatura705},
    {-704, "-704", &idioma::txtStatusAssinatura704},
    {-703, "-703", &idioma::txtStatusAssinatura703},
    {-702, "-702", &idioma::txtStatusAssinatura702},
    {-701, "-701", &idioma::txtStatusAssinatura701},
    {-609, "-609", &idioma::txtStatusAssinatura609},
    {-608, "-608", &idioma::txtStatusAssinatura608},
    {-607, "-607", &idioma::txtStatusAssinatura607},
    {-606, "-606", &idioma::txtStatusAssinatura606},
    {-605, "-605", &idioma::txtStatusAssinatura605},
    {-604, "-604", &idioma::txtStatusAssinatura604},
    {-603, "-603", &idioma::txtStatusAssinatura603},
    {-602, "-602", &idioma::txtStatusAssinatura602},
    {-601, "-601", &idioma::txtStatusAssinatura601},
    {-502, "-502", &idioma::txtStatusAssinatura502},
    {-501, "-501", &idioma::txtStatusAssinatura501},
    {-402, "-402", &idioma::txtStatusAssinatura402},
    {-401, "-401", &idioma::txtStatusAssinatura401},
    {-311, "-311", &idioma::txtStatusAssinatura311},
    {-310, "-310", &idioma::txtStatusAssinatura310},
    {-309, "-309", &idioma::txtStatusAssinatura309},
    {-308, "-308", &idioma::txtStatusAssinatura308},
    {-307, "-307", &idioma::txtStatusAssinatura307},
    {-306, "-306", &idioma::txtStatusAssinatura306},
    {-305, "-305", &idioma::txtStatusAssinatura305},
    {-304, "-304", &idioma::txtStatusAssinatura304},
    {-303, "-303", &idioma::txtStatusAssinatura303},
    {-302, "-302", &idioma::txtStatusAssinatura302},
    {-301, "-301", &idioma::txtStatusAssinatura301},
    {-204, "-204", &idioma::txtStatusAssinatura204},
    {-203, "-203", &idioma::txtStatusAssinatura203},
    {-202, "-202", &idioma::txtStatusAssinatura202},
    {-201, "-201", &idioma::txtStatusAssinatura201},
    // Codes the server gives that the stored table lacks: each reads what
    // happened instead of the CryptoAPI fallback.
    {-2, "-2", &idioma::txtStatusAssinatura2},
    {-610, "-610", &idioma::txtStatusAssinatura610},
    {-611, "-611", &idioma::txtStatusAssinatura611},
    {-612, "-612", &idioma::txtStatusAssinatura612},
    {-613, "-613", &idioma::txtStatusAssinatura613},
    {-709, "-709", &idioma::txtStatusAssinatura709},
    {-710, "-710", &idioma::txtStatusAssinatura710},
    {-711, "-711", &idioma::txtStatusAssinatura711},
    {-712, "-712", &idioma::txtStatusAssinatura712},
    {-713, "-713", &idioma::txtStatusAssinatura713},
    {-803, "-803", &idioma::txtStatusAssinatura803},
    {-804, "-804", &idioma::txtStatusAssinatura804},
    {-1201, "-1201", &idioma::txtStatusAssinatura1201},
    {-1202, "-1202", &idioma::txtStatusAssinatura1202},
    {-1203, "-1203", &idioma::txtStatusAssinatura1203},
    {-1204, "-1204", &idioma::txtStatusAssinatura1204},
    {-1205, "-1205", &idioma::txtStatusAssinatura1205},
    {-1206, "-1206", &idioma::txtStatusAssinatura1206},
    {-1207, "-1207", &idioma::txtStatusAssinatura1207},
    {-1208, "-1208", &idioma::txtStatusAssinatura1208},
    {-1209, "-1209", &idioma::txtStatusAssinatura1209},
    {-1210, "-1210", &idioma::txtStatusAssinatura1210},
    {-1211, "-1211", &idioma::txtStatusAssinatura1211},
    {-1212, "-1212", &idioma::txtStatusAssinatura1212},
    {-1213, "-1213", &idioma::txtStatusAssinatura1213},
    {-1214, "-1214", &idioma::txtStatusAssinatura1214},
    {-1215, "-1215", &idioma::txtStatusAssinatura1215},
    {-1216, "-1216", &idioma::txtStatusAssinatura1216},
    {-30043, "-30043", &idioma::txtStatusAssinatura30043},
    {-30044, "-30044", &idioma::txtStatusAssinatura30044},
    {-30047, "-30047", &idioma::txtStatusAssinatura30047},
    {-30048, "-30048", &idioma::txtStatusAssinatura30048},
    {-30049, "-30049", &idioma::txtStatusAssinatura30049},
    {-30050, "-30050", &idioma::txtStatusAssinatura30050},
    {-30051, "-30051", &idioma::txtStatusAssinatura30051},
};

const EntradaStatus kTabelaCarimbo[] = {
    {-50461, "-50461", &idioma::txtStatusCarimbo50461},
    {-50460, "-50460", &idioma::txtStatusCarimbo50460},
    {-50417, "-50417", &idioma::txtStatusCarimbo50417},
    {-50416, "-50416", &idioma::txtStatusCarimbo50416},
    {-50415, "-50415", &idioma::txtStatusCarimbo50415},
    {-50414, "-50414", &idioma::txtStatusCarimbo50414},
    {-50413, "-50413", &idioma::txtStatusCarimbo50413},
    {-50412, "-50412", &idioma::txtStatusCarimbo50412},
    {-50411, "-50411", &idioma::txtStatusCarimbo50411},
    {-50410, "-50410", &idioma::txtStatusCarimbo50410},
    {-50409, "-50409", &idioma::txtStatusCarimbo50409},
    {-50408, "-50408", &idioma::txtStatusCarimbo50408},
    {-50407, "-50407", &idioma::txtStatusCarimbo50407},
    {-50406, "-50406", &idioma::txtStatusCarimbo50406},
    {-50405, "-50405", &idioma::txtStatusCarimbo50405},
    {-50404, "-50404", &idioma::txtStatusCarimbo50404},
    {-50403, "-50403", &idioma::txtStatusCarimbo50403},
    {-50402, "-50402", &idioma::txtStatusCarimbo50402},
    {-50401, "-50401", &idioma::txtStatusCarimbo50401},
    {-50400, "-50400", &idioma::txtStatusCarimbo50400},
    {-50312, "-50312", &idioma::txtStatusCarimbo50312},
    {-50311, "-50311", &idioma::txtStatusCarimbo50311},
    {-50310, "-50310", &idioma::txtStatusCarimbo50310},
    {-50309, "-50309", &idioma::txtStatusCarimbo50309},
    {-50308, "-50308", &idioma::txtStatusCarimbo50308},
    {-50307, "-50307", &idioma::txtStatusCarimbo50307},
    {-50306, "-50306", &idioma::txtStatusCarimbo50306},
    {-50305, "-50305", &idioma::txtStatusCarimbo50305},
    {-50304, "-50304", &idioma::txtStatusCarimbo50304},
    {-50303, "-50303", &idioma::txtStatusCarimbo50303},
    {-50302, "-50302", &idioma::txtStatusCarimbo50302},
    {-50301, "-50301", &idioma::txtStatusCarimbo50301},
    {-50207, "-50207", &idioma::txtStatusCarimbo50207},
    {-50206, "-50206", &idioma::txtStatusCarimbo50206},
    {-50205, "-50205", &idioma::txtStatusCarimbo50205},
    {-50204, "-50204", &idioma::txtStatusCarimbo50204},
    {-50203, "-50203", &idioma::txtStatusCarimbo50203},
    {-50202, "-50202", &idioma::txtStatusCarimbo50202},
    {-50201, "-50201", &idioma::txtStatusCarimbo50201},
    {-50119, "-50119", &idioma::txtStatusCarimbo50119},
    {-50118, "-50118", &idioma::txtStatusCarimbo50118},
    {-50117, "-50117", &idioma::txtStatusCarimbo50117},
    {-50116, "-50116", &idioma::txtStatusCarimbo50116},
    {-50115, "-50115", &idioma::txtStatusCarimbo50115},
    {-50114, "-50114", &idioma::txtStatusCarimbo50114},
    {-50113, "-50113", &idioma::txtStatusCarimbo50113},
    {-50112, "-50112", &idioma::txtStatusCarimbo50112},
    {-50111, "-50111", &idioma::txtStatusCarimbo50111},
    {-50110, "-50110", &idioma::txtStatusCarimbo50110},
    {-50109, "-50109", &idioma::txtStatusCarimbo50109},
    {-50108, "-50108", &idioma::txtStatusCarimbo50108},
    {-50107, "-50107", &idioma::txtStatusCarimbo50107},
    {-50106, "-50106", &idioma::txtStatusCarimbo50106},
    {-50105, "-50105", &idioma::txtStatusCarimbo50105},
    {-50104, "-50104", &idioma::txtStatusCarimbo50104},
    {-50103, "-50103", &idioma::txtStatusCarimbo50103},
    {-50102, "-50102", &idioma::txtStatusCarimbo50102},
    {-50101, "-50101", &idioma::txtStatusCarimbo50101},
    {-50022, "-50022", &idioma::txtStatusCarimbo50022},
    {-50021, "-50021", &idioma::txtStatusCarimbo50021},
    {-50020, "-50020", &idioma::txtStatusCarimbo50020},
    {-50019, "-50019", &idioma::txtStatusCarimbo50019},
    {-50018, "-50018", &idioma::txtStatusCarimbo50018},
    {-50017, "-50017", &idioma::txtStatusCarimbo50017},
    {-50016, "-50016", &idioma::txtStatusCarimbo50016},
    {-50015, "-50015", &idioma::txtStatusCarimbo50015},
    {-50014, "-50014", &idioma::txtStatusCarimbo50014},
    {-50013, "-50013", &idioma::txtStatusCarimbo50013},
    {-50012, "-50012", &idioma::txtStatusCarimbo50012},
    {-50011, "-50011", &idioma::txtStatusCarimbo50011},
    {-50001, "-50001", &idioma::txtStatusCarimbo50001},
    // Codes the server gives that the stored table lacks, its HTTP transport
    // among them (an unreachable or silent authority is -1216): each reads
    // what happened instead of "FALHA em funções internas".
    {-50023, "-50023", &idioma::txtStatusCarimbo50023},
    {-50024, "-50024", &idioma::txtStatusCarimbo50024},
    {-50025, "-50025", &idioma::txtStatusCarimbo50025},
    {-50026, "-50026", &idioma::txtStatusCarimbo50026},
    {-50027, "-50027", &idioma::txtStatusCarimbo50027},
    {-50120, "-50120", &idioma::txtStatusCarimbo50120},
    {-50122, "-50122", &idioma::txtStatusCarimbo50122},
    {-50123, "-50123", &idioma::txtStatusCarimbo50123},
    {-50124, "-50124", &idioma::txtStatusCarimbo50124},
    {-50126, "-50126", &idioma::txtStatusCarimbo50126},
    {-50437, "-50437", &idioma::txtStatusCarimbo50437},
    {-50438, "-50438", &idioma::txtStatusCarimbo50438},
    {-50439, "-50439", &idioma::txtStatusCarimbo50439},
    {-50440, "-50440", &idioma::txtStatusCarimbo50440},
    {-50441, "-50441", &idioma::txtStatusCarimbo50441},
    {-50442, "-50442", &idioma::txtStatusCarimbo50442},
    {-50454, "-50454", &idioma::txtStatusCarimbo50454},
    {-50501, "-50501", &idioma::txtStatusCarimbo50501},
    {-50505, "-50505", &idioma::txtStatusCarimbo50505},
    {-50601, "-50601", &idioma::txtStatusCarimbo50601},
    {-50701, "-50701", &idioma::txtStatusCarimbo50701},
    {-50702, "-50702", &idioma::txtStatusCarimbo50702},
    {-50703, "-50703", &idioma::txtStatusCarimbo50703},
    {-50704, "-50704", &idioma::txtStatusCarimbo50704},
    {-50707, "-50707", &idioma::txtStatusCarimbo50707},
    {-1201, "-1201", &idioma::txtStatusCarimbo1201},
    {-1202, "-1202", &idioma::txtStatusCarimbo1202},
    {-1203, "-1203", &idioma::txtStatusCarimbo1203},
    {-1204, "-1204", &idioma::txtStatusCarimbo1204},
    {-1205, "-1205", &idioma::txtStatusCarimbo1205},
    {-1215, "-1215", &idioma::txtStatusCarimbo1215},
    {-1216, "-1216", &idioma::txtStatusCarimbo1216},
    {-1217, "-1217", &idioma::txtStatusCarimbo1217},
    {-1218, "-1218", &idioma::txtStatusCarimbo1218},
    {-1219, "-1219", &idioma::txtStatusCarimbo1219},
    {-1220, "-1220", &idioma::txtStatusCarimbo1220},
    {-1221, "-1221", &idioma::txtStatusCarimbo1221},
    {-1222, "-1222", &idioma::txtStatusCarimbo1222},
    {-1223, "-1223", &idioma::txtStatusCarimbo1223},
    {-1224, "-1224", &idioma::txtStatusCarimbo1224},
    {-1225, "-1225", &idioma::txtStatusCarimbo1225},
};

template <std::size_t N>
std::string montar(const EntradaStatus (&tabela)[N], const idioma::TTextoIdioma& reserva, int codigo) {
    const auto it = std::find_if(std::begin(tabela), std::end(tabela),
                                 [codigo](const EntradaStatus& e) { return e.codigo == codigo; });
    std::string mensagem;
    if (it != std::end(tabela)) {
        mensagem = idioma::texto(*it->texto);
        mensagem += ". ";
        mensagem += idioma::texto(idioma::txtErro);
        mensagem += it->impresso;
    } else {
        mensagem = idioma::texto(reserva);
        mensagem += ". ";
        mensagem += idioma::texto(idioma::txtErro);
        mensagem += std::to_string(codigo);
    }
    return mensagem;
}

template <std::size_t N>
std::vector<int> codigos(const EntradaStatus (&tabela)[N]) {
    std::vector<int> v;
    for (const auto& e : tabela) v.push_back(e.codigo);
    return v;
}

}  // namespace

std::string getMensagemErroAssinatura(int codigo) {
    return montar(kTabelaAssinatura, idioma::txtStatusAssinatura30007, codigo);
}

std::string getMensagemErroCarimbo(int codigo) {
    return montar(kTabelaCarimbo, idioma::txtStatusCarimbo50001, codigo);
}

std::vector<int> codigosAssinatura() { return codigos(kTabelaAssinatura); }
std::vector<int> codigosCarimbo() { return codigos(kTabelaCarimbo); }

}  // namespace orv::desktop::ui
