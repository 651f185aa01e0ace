export { DubMixItem } from "./dub_mix_item";
export { exportDubMix, canExportDubMix, type DubMixDeps, type DubMixInput } from "./export_dub_mix";
