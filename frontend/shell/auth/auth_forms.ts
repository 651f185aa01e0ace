// The sign-in and sign-up forms' rules.
import { z } from "zod";

export const MIN_PASSWORD = 8;

export const loginSchema = z.object({
  email: z.email({ message: "Please enter a valid email" }),
  password: z.string().min(1, { message: "Password is required" }),
  remember: z.boolean(),
});

export const signupSchema = z
  .object({
    name: z.string().trim().min(1, { message: "Name is required" }),
    email: z.email({ message: "Please enter a valid email" }),
    password: z.string().min(MIN_PASSWORD, { message: `Password must be at least ${MIN_PASSWORD} characters` }),
    confirm: z.string().min(1, { message: "Please confirm your password" }),
  })
  .refine((v) => v.password === v.confirm, { message: "Passwords don't match", path: ["confirm"] });

export type LoginValues = z.infer<typeof loginSchema>;
export type SignupValues = z.infer<typeof signupSchema>;
