// Reference data of the embedded suite. Company 1 disqualifies the two carcass sides separately
// and prints the emission date; company 2 does neither; company 3 has no parameters row.
#include "suite/reference_data.h"

namespace r08::suite {

const char* const kReferenceData = R"SQL(
INSERT INTO "TARVO_FIS.EMPRESA" (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, SIF, CIDADE, UF) VALUES
  (1, 'Frigorifico Vale do Rio Claro S.A.', 'Vale do Rio Claro', '1234', 'Rio Claro', 'SP'),
  (2, 'Frigorifico Serra Azul Ltda.', 'Serra Azul', '2345', 'Campo Grande', 'MS'),
  (3, 'Matadouro Campo Verde Ltda.', 'Campo Verde', '3456', 'Goiânia', 'GO');

INSERT INTO "TARVO_PEC.PARAMETROS" (CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA, DATA_EMISSAO_RELATORIO) VALUES
  (1, 1, 1),
  (2, 0, 0);

INSERT INTO "TARVO_PCP.LINHA_PRODUCAO" (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, TIPO_PROCESSO, SIF, LOCAL_PRODUCAO) VALUES
  (10, 1, 'Abate de Bovinos', 1, 'M', '1234', 'Rio Claro-SP'),
  (11, 1, 'Desossa', 1, 'D', '1234', 'Rio Claro-SP'),
  (12, 1, 'Abate de Bovinos - Linha Antiga', 0, 'M', '1234', 'Rio Claro-SP'),
  (20, 2, 'Abate de Bovinos', 1, 'M', NULL, NULL),
  (21, 2, 'Abate de Novilhas', 1, 'M', '2346', NULL),
  (30, 3, 'Abate', 1, 'M', NULL, 'Planta Goiânia');

INSERT INTO "TARVO_PEC.DESTINO_ABATE" (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO) VALUES
  (1, 'UE', 'União Europeia', 'P', 1, 1),
  (2, 'CHN', 'China', 'P', 2, 1),
  (3, 'EUA', 'Estados Unidos', 'P', 3, 1),
  (4, 'CHL', 'Chile', 'P', 4, 1),
  (5, 'LST', 'Lista Geral', 'P', 5, 1),
  (6, 'RUS', 'Rússia', 'P', 6, 0),
  (7, 'MI', 'Mercado Interno', 'I', 9, 1);

INSERT INTO "TARVO_PEC.MOTIVO_DESCLASSIFICACAO" (ID_MOTIVO_DESCLASSIFICACAO, CODIGO, DESCRICAO) VALUES
  (1, 101, 'Contusão'),
  (2, 102, 'Hematoma'),
  (3, 103, 'Abscesso'),
  (4, 104, 'Contaminação fecal'),
  (5, 105, 'Cisticercose'),
  (6, 106, 'Tuberculose'),
  (7, 107, 'Idade acima do permitido'),
  (8, 108, 'Fratura'),
  (9, 1234, 'Contaminação por conteúdo ruminal'),
  (10, 5678, 'Falha de rastreabilidade do lote');

INSERT INTO "TARVO_PEC.DESTINO_RESTRICAO_ANOMALIA" (ID_DESTINO_ABATE, ID_MOTIVO_DESCLASSIFICACAO) VALUES
  (1, 1), (1, 2), (1, 3), (1, 4), (1, 5), (1, 6), (1, 7), (1, 8), (1, 9), (1, 10),
  (2, 5), (2, 6), (2, 7), (2, 10),
  (3, 4), (3, 5), (3, 6), (3, 9),
  (4, 6), (4, 10),
  (5, 6);

INSERT INTO "TARVO_PEC.PONTO_CONTROLE" (PONTO_CONTROLE, DESCRICAO, ORDEM, ATIVO) VALUES
  ('REC', 'Recepção dos animais', 1, 1),
  ('ANT', 'Inspeção ante mortem', 2, 1),
  ('LIM', 'Linhas de inspeção', 3, 1),
  ('DIF', 'Departamento de Inspeção Final', 4, 1),
  ('TIP', 'Tipificação', 5, 1),
  ('TOA', 'Toalete', 6, 1),
  ('CAM', 'Câmara de resfriamento', 7, 1),
  ('EXP', 'Expedição', 8, 1),
  ('AUD', 'Auditoria (desativado)', 3, 0);

INSERT INTO "TARVO_MAT.CAMARA" (ID_CAMARA, CODIGO_CAMARA, NUMERO_CAMARA, DESCRICAO, ATIVO, TIPO_CAMARA) VALUES
  (1, 101, 1, 'Câmara Fria 01', 1, 'C'),
  (2, 102, 2, 'Câmara Fria 02', 1, 'C'),
  (3, 103, 3, 'Câmara Fria 03', 1, 'C'),
  (4, 104, 12, 'Câmara de Maturação 12', 1, 'C'),
  (5, 105, 1050, 'Câmara Fria 1050', 1, 'C'),
  (6, 106, 6, 'Câmara Fria 06 (desativada)', 0, 'C'),
  (7, 201, 21, 'Túnel de Congelamento 21', 1, 'T'),
  (8, 301, 31, 'Câmara de Estocagem 31', 1, 'E'),
  (9, 401, 41, 'Câmara Fria 41', 1, 'C'),
  (10, 402, 42, 'Câmara Fria 42', 1, 'C'),
  (11, 501, 51, 'Câmara Fria 51', 1, 'C');

INSERT INTO "TARVO_MAT.ALMOXARIFADO" (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES
  (1, 1, 'Câmaras Rio Claro'),
  (2, 2, 'Câmaras Serra Azul'),
  (3, 3, 'Câmaras Campo Verde');

-- Four rails per chamber: address id = chamber id * 100 + rail.
WITH RECURSIVE TRILHO(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM TRILHO WHERE N < 4)
INSERT INTO "TARVO_MAT.ENDERECO_ALMOXARIFADO" (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, ID_CAMARA, DESCRICAO)
  SELECT C.ID_CAMARA * 100 + T.N,
         CASE WHEN C.ID_CAMARA IN (9, 10) THEN 2 WHEN C.ID_CAMARA = 11 THEN 3 ELSE 1 END,
         C.ID_CAMARA, 'Câmara ' || C.NUMERO_CAMARA || ' - Trilho ' || T.N
    FROM "TARVO_MAT.CAMARA" C, TRILHO T;

INSERT INTO "TARVO_PEC.PECUARISTA" (ID_PECUARISTA, NOME) VALUES
  (1, 'João Batista Ferreira'),
  (2, 'Agropecuária Santa Helena Ltda.'),
  (3, 'Maria das Graças Oliveira'),
  (4, 'Antônio Carlos Mendes'),
  (5, 'Fazendas Reunidas Três Irmãos');

INSERT INTO "TARVO_PEC.PROPRIEDADE_RURAL" (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, CIDADE, UF) VALUES
  (1, 1, 'Fazenda Boa Esperança', 'Barretos', 'SP'),
  (2, 2, 'Fazenda Santa Helena', 'Aquidauana', 'MS'),
  (3, 3, 'Sítio São José', 'Rio Verde', 'GO'),
  (4, 4, 'Fazenda Córrego Fundo', 'Araçatuba', 'SP'),
  (5, 5, 'Fazenda Três Irmãos', 'Coxim', 'MS'),
  (6, 1, 'Fazenda Retiro', 'Barretos', 'SP');
)SQL";

}  // namespace r08::suite
