// "/auth": sign in or sign up, with e-mail and password or with Google.
import { zodResolver } from "@hookform/resolvers/zod";
import { Eye, EyeOff } from "lucide-react";
import { useState, type InputHTMLAttributes } from "react";
import { useForm } from "react-hook-form";
import { Navigate } from "react-router";
import { useAppServices, useAppStore } from "../../services";
import { loginSchema, signupSchema, type LoginValues, type SignupValues } from "../auth/auth_forms";
import { usePlatformName } from "../platform_info";
import { ThemeToggle } from "../theme_toggle";

const inputClass =
  "border-input bg-background h-9 w-full rounded-md border px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-primary";

function Field({
  id,
  label,
  error,
  children,
}: {
  id: string;
  label: string;
  error?: string;
  children: React.ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      {children}
      {error && <p className="text-destructive text-xs">{error}</p>}
    </div>
  );
}

function PasswordInput(props: InputHTMLAttributes<HTMLInputElement>) {
  const [shown, setShown] = useState(false);
  return (
    <div className="relative">
      <input {...props} type={shown ? "text" : "password"} className={`${inputClass} pr-9`} />
      <button
        type="button"
        aria-label={shown ? "Hide password" : "Show password"}
        onClick={() => setShown((s) => !s)}
        className="text-muted-foreground absolute inset-y-0 right-0 flex w-9 items-center justify-center"
      >
        {shown ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
      </button>
    </div>
  );
}

function GoogleButton({ onClick }: { onClick(): void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="border-input hover:bg-accent h-9 w-full rounded-md border text-sm font-medium"
    >
      Continue with Google
    </button>
  );
}

function Separator({ text }: { text: string }) {
  return (
    <div className="text-muted-foreground flex items-center gap-3 text-xs">
      <span className="bg-border h-px flex-1" />
      {text}
      <span className="bg-border h-px flex-1" />
    </div>
  );
}

function ErrorBox({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <div
      role="alert"
      className="border-destructive/40 bg-destructive/10 text-destructive rounded-md border px-3 py-2 text-sm"
    >
      {text}
    </div>
  );
}

/** The error box, the submit button and the link to the other form. */
function FormEnd(props: {
  error: string | null;
  busy: boolean;
  label: string;
  busyLabel: string;
  question: string;
  switchLabel: string;
  onSwitch(): void;
}) {
  return (
    <>
      <ErrorBox text={props.error} />
      <button
        type="submit"
        disabled={props.busy}
        className="bg-primary text-primary-foreground h-9 rounded-md text-sm font-medium"
      >
        {props.busy ? props.busyLabel : props.label}
      </button>
      <p className="text-muted-foreground text-center text-sm">
        {props.question}{" "}
        <button type="button" className="text-primary hover:underline" onClick={props.onSwitch}>
          {props.switchLabel}
        </button>
      </p>
    </>
  );
}

function LoginForm({ onSignup }: { onSignup(): void }) {
  const { auth, authPreferences } = useAppServices();
  const [error, setError] = useState<string | null>(null);
  const form = useForm<LoginValues>({
    resolver: zodResolver(loginSchema),
    defaultValues: { email: authPreferences.lastEmail(), password: "", remember: authPreferences.rememberSession() },
  });
  const { errors, isSubmitting } = form.formState;
  const submit = form.handleSubmit(async (values) => {
    setError(null);
    setError(await auth.signIn(values.email, values.password, values.remember));
  });
  const google = async () => {
    setError(null);
    setError(await auth.signInWithGoogle(form.getValues("remember")));
  };
  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-4">
      <GoogleButton onClick={() => void google()} />
      <Separator text="Or continue with email" />
      <Field id="email" label="Email" error={errors.email?.message}>
        <input id="email" type="email" autoComplete="email" className={inputClass} {...form.register("email")} />
      </Field>
      <Field id="password" label="Password" error={errors.password?.message}>
        <PasswordInput
          id="password"
          placeholder="Enter your password"
          autoComplete="current-password"
          {...form.register("password")}
        />
      </Field>
      <div className="flex items-center justify-between text-sm">
        <label className="flex items-center gap-2">
          <input type="checkbox" {...form.register("remember")} />
          Remember me
        </label>
        <button
          type="button"
          className="text-primary hover:underline"
          onClick={() => void auth.openForgotPassword(form.getValues("email").trim())}
        >
          Forgot password?
        </button>
      </div>
      <FormEnd
        error={error}
        busy={isSubmitting}
        label="Sign in"
        busyLabel="Signing in..."
        question="Don't have an account?"
        switchLabel="Sign up"
        onSwitch={onSignup}
      />
    </form>
  );
}

function SignupForm({ onLogin }: { onLogin(): void }) {
  const { auth } = useAppServices();
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);
  const form = useForm<SignupValues>({
    resolver: zodResolver(signupSchema),
    defaultValues: { name: "", email: "", password: "", confirm: "" },
  });
  const { errors, isSubmitting } = form.formState;
  const submit = form.handleSubmit(async (values) => {
    setError(null);
    const failure = await auth.signUp(values.name.trim(), values.email, values.password);
    if (failure) setError(failure);
    else setSent(true);
  });
  if (sent) {
    return (
      <div className="flex flex-col gap-2 text-center">
        <h2 className="text-lg font-semibold">Check your inbox</h2>
        <p className="text-muted-foreground text-sm">
          We sent a confirmation link to verify your email and finish sign up.
        </p>
        <button type="button" className="text-primary text-sm hover:underline" onClick={onLogin}>
          Back to sign in
        </button>
      </div>
    );
  }
  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-4">
      <GoogleButton
        onClick={() => {
          setError(null);
          void auth.signInWithGoogle().then(setError);
        }}
      />
      <Separator text="Or sign up with email" />
      <Field id="name" label="Name" error={errors.name?.message}>
        <input id="name" placeholder="Your name" className={inputClass} {...form.register("name")} />
      </Field>
      <Field id="email" label="Email" error={errors.email?.message}>
        <input id="email" type="email" className={inputClass} {...form.register("email")} />
      </Field>
      <Field id="password" label="Password" error={errors.password?.message}>
        <PasswordInput
          id="password"
          placeholder="At least 8 characters"
          autoComplete="new-password"
          {...form.register("password")}
        />
      </Field>
      <Field id="confirm" label="Confirm password" error={errors.confirm?.message}>
        <PasswordInput
          id="confirm"
          placeholder="Confirm your password"
          autoComplete="new-password"
          {...form.register("confirm")}
        />
      </Field>
      <FormEnd
        error={error}
        busy={isSubmitting}
        label="Create account"
        busyLabel="Creating account..."
        question="Already have an account?"
        switchLabel="Sign in"
        onSwitch={onLogin}
      />
    </form>
  );
}

export default function AuthPage() {
  const { authStore } = useAppServices();
  const isAuthenticated = useAppStore(authStore, (s) => s.isAuthenticated);
  const notice = useAppStore(authStore, (s) => s.notice);
  const { platform } = usePlatformName();
  const [mode, setMode] = useState<"login" | "signup">("login");
  if (isAuthenticated) return <Navigate to="/projects" replace />;
  return (
    <main data-page="auth" className="flex h-full flex-col">
      <header
        data-drag-region=""
        className="flex h-14 items-center justify-end px-4"
        style={{ paddingRight: platform === "windows" ? 144 : undefined }}
      >
        <ThemeToggle />
      </header>
      <div className="flex flex-1 flex-col items-center justify-center gap-6 px-4 pb-14">
        <div className="flex flex-col items-center gap-2">
          <img src="/logos/tessaline/Tessaline_desktop_icon.PNG" alt="Tessaline" className="h-12" />
          <p className="text-muted-foreground text-sm">Privacy-first subtitle platform</p>
        </div>
        <section className="bg-card border-border w-full max-w-sm rounded-xl border p-6 shadow-sm">
          <h1 className="text-xl font-semibold">{mode === "login" ? "Welcome back" : "Create your account"}</h1>
          <p className="text-muted-foreground mb-5 text-sm">
            {mode === "login" ? "Sign in to continue to your projects" : "Get started with Tessaline in seconds"}
          </p>
          {notice && (
            <p data-notice="session" role="status" className="bg-muted mb-4 rounded-md px-3 py-2 text-sm">
              {notice}
            </p>
          )}
          {mode === "login" ? (
            <LoginForm onSignup={() => setMode("signup")} />
          ) : (
            <SignupForm onLogin={() => setMode("login")} />
          )}
        </section>
      </div>
    </main>
  );
}
