// New ids are the record layer's random version-4 UUIDs.
export { randomUuid as newId } from "../services/storage/ids";
